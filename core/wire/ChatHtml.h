// The chat HTML sanitizer: removes from a chat text what must not reach a chat view (active
// content, event attributes, page-level elements, comments). It cuts the text between fixed
// markers found without regard to case; it does not parse the HTML.
#pragma once

#include <QByteArray>

// Runs on every outgoing line after KeepLinksAndImages and on every incoming line before it is
// shown. Pure; the work is linear in the length of the text.
QByteArray SanitizeChatHtml(const QByteArray &text);
