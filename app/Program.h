// The program main: start-up in its fixed order, then the message loop.
#pragma once

#include <QString>
#include <QStringList>

// The data root: "--root DIR" when given, else the executable's folder when writable, else the
// user's data folder.
QString ProgramFolderFromArguments(const QStringList &arguments);

// Creates the data module, the hidden main form and the start-up windows. The QApplication must
// exist. False when the program cannot start.
bool StartProgram(const QStringList &arguments);
// Frees what StartProgram made (after the message loop ended).
void StopProgram();

int RunProgram(int argc, char **argv);
