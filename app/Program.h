// The program main: start-up in its fixed order, then the message loop.
#pragma once

int RunProgram(int argc, char **argv);
