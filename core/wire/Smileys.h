// Smiley codes in chat lines: the 22 codes and their picture files, the replacement of the codes
// by image tags, and the rule for the web folder the pictures come from. Pure text functions.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>

struct TSmiley {
    const char *Code;
    const char *File;
};

// The codes in the order they are replaced: ":coolalien:" before ":cool:", ":)" before ";)".
inline constexpr std::array<TSmiley, 22> SmileyTable{{
    {":coolalien:", "coolalien.gif"},
    {":)", "colonpar.gif"},
    {":aaa:", "aaa.gif"},
    {":angel:", "angel.gif"},
    {":blush:", "blush.gif"},
    {":eek:", "eek.gif"},
    {":chill:", "chillin.gif"},
    {":D", "colond.gif"},
    {":(", "colonpar2.gif"},
    {":cool:", "cool.gif"},
    {":what:", "what.gif"},
    {":roll:", "rolleyes.gif"},
    {":3", "colon3.gif"},
    {":noway:", "gonk.gif"},
    {":keke:", "keke.gif"},
    {":mad:", "mad.gif"},
    {":screwy:", "screwy.gif"},
    {";-*", "semidashstar.gif"},
    {";)", "semipar.gif"},
    {":silent:", "silent.gif"},
    {":squeak:", "squeak.gif"},
    {":noo:", "noo.gif"},
}};

// The image tag of a smiley picture: <img src="BASEFILE">.
QByteArray SmileyTag(const QByteArray &baseUrl, const char *file);

// Every occurrence of each code, row by row in the table's order, replaced by its image tag.
// The comparison is exact (":D" is a code, ":d" is not). Each row works on the text the rows
// before it left, so a code inside a tag or an address already in the text is replaced too.
QByteArray ReplaceSmileys(const QByteArray &html, const QByteArray &baseUrl);

// Whether a text may be the smiley folder's address: "http://" and a host, ending in "/", with
// no blank, quote, angle bracket or control character, and holding no smiley code (the tags of
// earlier rows would be rewritten by later ones: a port ":3128" holds ":3").
bool IsUsableSmileyBaseUrl(const QByteArray &url);

// The smiley folder on the chat server's host: "http://ADDRESS/smileys/" (the web port is the
// http_port of "Data\server.ini", never part of the address).
QByteArray DefaultSmileyBaseUrl(const QString &serverAddress);

// The folder to use: the configured one when usable, else the default on the server's host.
QByteArray SmileyBaseUrlFor(const QByteArray &configured, const QString &serverAddress);
