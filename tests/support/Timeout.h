// How long a test waits for an event or a round trip before it counts it as lost. Every wait
// ends as soon as what it waits for happens, so the bound costs nothing while the program works;
// it is generous because the sanitizer builds and a loaded machine are slow.
#pragma once

inline constexpr int kTimeout = 10000;
