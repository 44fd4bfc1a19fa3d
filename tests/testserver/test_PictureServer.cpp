// The test server's web port: the request reader and the file-name rule, and the HTTP getter of
// the client against it over a real loopback socket (files of its folder, 404 for the rest).
#include "core/net/HttpGet.h"
#include "tests/support/Timeout.h"
#include "testserver/PictureServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace testserver;

namespace {

TEST(PictureServerRules, RequestLineAndFileName) {
    // Complete and bad are separate answers: a request can be finished and wrong, or wrong before
    // it is finished.
    struct Case {
        QByteArray received;
        bool complete, bad;
        const char *method, *path;
    };
    // Bare line feeds end a request as well as CRLF does, and without the blank line it is merely
    // incomplete. A path without its leading slash, a blank inside the path and a line of junk are
    // complete but bad, and leave method and path empty. The last row is bad without being
    // complete, so an endless request need not be waited for.
    const QList<Case> cases = {
        {"GET /smileys/a.gif HTTP/1.1\r\nHost: x\r\n\r\n", true, false, "GET", "/smileys/a.gif"},
        {"GET /a.gif HTTP/1.0\n\n", true, false, "GET", "/a.gif"},
        {"GET /a.gif HTTP/1.1\r\nHost: x\r\n", false, false, "", ""},
        {"HEAD /a.gif HTTP/1.1\r\n\r\n", true, false, "HEAD", "/a.gif"},
        {"GET a.gif HTTP/1.1\r\n\r\n", true, true, "", ""},
        {"GET /a b HTTP/1.1\r\n\r\n", true, true, "", ""},
        {"junk\r\n\r\n", true, true, "", ""},
        {QByteArray(kMaxRequest + 1, 'x'), false, true, "", ""},
    };
    for (const Case &c : cases) {
        // Only the first 40 bytes go into the trace, or the oversized row would flood a failure
        // message.
        SCOPED_TRACE(c.received.left(40).constData());
        const THttpRequest r = ReadHttpRequest(c.received);
        EXPECT_EQ(r.Complete, c.complete);
        EXPECT_EQ(r.Bad, c.bad);
        EXPECT_EQ(r.Method, c.method);
        EXPECT_EQ(r.Path, c.path);
    }
    struct Name {
        const char *path, *name;
    };
    // An empty name means refused. The query goes before the last slash is looked for, else
    // "/a.gif?x=/y" would give "y". Escapes are decoded before the name is judged: "%61.gif"
    // becomes "a.gif", while an escaped slash, backslash or NUL refuses the name instead of being
    // cut at it.
    for (const Name &n : {Name{"/smileys/colonpar.gif", "colonpar.gif"}, Name{"/a.gif?x=/y", "a.gif"},
                          Name{"/x/%61.gif", "a.gif"}, Name{"/x/..", ""}, Name{"/x/.", ""},
                          Name{"/x/", ""}, Name{"/x/%2e%2e", ""}, Name{"/%2e%2e%2fetc%2fpasswd", ""},
                          Name{"/a%5cb.gif", ""}, Name{"/a%00.gif", ""}}) {
        SCOPED_TRACE(n.path);
        EXPECT_EQ(RequestedFileName(n.path), n.name);
    }
}

TEST(PictureServer, ServesThePlainFilesOfItsFolderOverRealSockets) {
    QTemporaryDir dir, outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    // ASSERT_TRUE leaves only this lambda, not the test. The QFile closes at the end of the call,
    // so the bytes are written out before the server reads them.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray big(300 * 1024, 'p'); // more than one read and the send queue
    write(dir.filePath("pic.gif"), "GIF89a-data");
    write(dir.filePath("big.jpg"), big);
    write(outside.filePath("secret.gif"), "secret");
    // The name "link.gif" is acceptable in itself, so the refusal has to come from looking at
    // where the file really is.
    ASSERT_TRUE(QFile::link(outside.filePath("secret.gif"), dir.filePath("link.gif")));
    PictureServer server;
    server.Folder = dir.path();
    ASSERT_TRUE(server.Listen(0));

    struct Case {
        const char *url;
        bool delivered;
        QByteArray body;
    };
    // The folders in a URL do not count: "/smileys/pic.gif" finds pic.gif directly in the served
    // folder.
    const QList<Case> cases = {
        {"http://127.0.0.1/smileys/pic.gif", true, "GIF89a-data"},
        {"http://127.0.0.1/big.jpg", true, big},
        {"http://127.0.0.1/missing.gif", false, {}},
        {"http://127.0.0.1/x/%2e%2e%2fsecret.gif", false, {}},
        {"http://127.0.0.1/link.gif", false, {}}, // a link out of the folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        THttpGet get;
        // The URLs carry no port, so the one the system chose is set here.
        get.SetPort(server.Port());
        bool done = false, notFound = false;
        QByteArray body;
        get.OnHttpGet = [&](const QByteArray &ms, const QByteArray &, const QByteArray &) {
            body = ms;
            done = true;
        };
        // Both callbacks set done, so the wait ends on either outcome and notFound tells which it
        // was. The body then stays empty, as the rows expect.
        get.OnNotFound = [&](const QByteArray &, const QByteArray &) { notFound = done = true; };
        get.Get(c.url);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kTimeout));
        EXPECT_EQ(notFound, !c.delivered);
        EXPECT_EQ(body, c.body);
    }
    // Refused requests are recorded too, so the count is that of all the rows.
    EXPECT_EQ(server.Requests().size(), cases.size());
}

} // namespace
