// What the lobby and room windows' user popups do alike.
#pragma once

#include <QByteArray>

class QWidget;

namespace userpopup {

// "Ignore": nothing without a target or on the own user; otherwise the question "Add user %1 to
// ignore list?", and on yes the target goes on the ignore list (useractions::IgnoreUser), unless
// the asking window or the data module is gone by the answer.
void AskAndIgnore(QWidget *asker, const QByteArray &target);

} // namespace userpopup
