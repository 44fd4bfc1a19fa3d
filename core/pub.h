// Utility routines shared by the windows.
#pragma once
