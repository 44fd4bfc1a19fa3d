// The application object: title, main form, and forms found by component name.
#pragma once
