#include "platform/video/V4l2Backend.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <libv4lconvert.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace video {
namespace {

constexpr unsigned kBufferCount = 4;

int Ioctl(int fd, unsigned long request, void *arg) {
    int rc;
    do {
        rc = ::ioctl(fd, request, arg);
    } while (rc == -1 && errno == EINTR);
    return rc;
}

int OpenNode(const QByteArray &path) {
    return ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// The capabilities of the node itself when the driver tells them apart from the whole device's.
quint32 NodeCaps(const v4l2_capability &cap) {
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

bool SidesAcceptable(const v4l2_pix_format &pix) {
    return pix.width >= 1 && pix.width <= unsigned(kMaxFrameSide) && pix.height >= 1 &&
           pix.height <= unsigned(kMaxFrameSide);
}

class V4l2Stream : public CaptureStream {
public:
    explicit V4l2Stream(int fd) : FFd(fd) {}
    ~V4l2Stream() override {
        Stop();
        for (const Buffer &b : FBuffers)
            ::munmap(b.start, b.length);
        if (FConvert)
            v4lconvert_destroy(FConvert);
        ::close(FFd);
    }

    // Sets the device's format (its current size, a pixel format libv4lconvert turns into RGB)
    // and maps its buffers.
    bool Setup() {
        v4l2_capability cap{};
        if (Ioctl(FFd, VIDIOC_QUERYCAP, &cap) != 0)
            return false;
        const quint32 caps = NodeCaps(cap);
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
            return false;
        FConvert = v4lconvert_create(FFd);
        if (!FConvert)
            return false;

        v4l2_format current{};
        current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(FFd, VIDIOC_G_FMT, &current) != 0 || !SidesAcceptable(current.fmt.pix))
            return false;
        FDest = current;
        FDest.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        if (v4lconvert_try_format(FConvert, &FDest, &FSource) != 0)
            return false;
        if (!SidesAcceptable(FSource.fmt.pix) || Ioctl(FFd, VIDIOC_S_FMT, &FSource) != 0)
            return false;
        // The driver may have adjusted the size; the converted frame follows it.
        if (!SidesAcceptable(FSource.fmt.pix))
            return false;
        FDest.fmt.pix.width = FSource.fmt.pix.width;
        FDest.fmt.pix.height = FSource.fmt.pix.height;
        FDest.fmt.pix.bytesperline = FDest.fmt.pix.width * kBytesPerPixel;
        FDest.fmt.pix.sizeimage = FDest.fmt.pix.bytesperline * FDest.fmt.pix.height;
        if (!FormatAcceptable(Format()))
            return false;

        v4l2_requestbuffers req{};
        req.count = kBufferCount;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(FFd, VIDIOC_REQBUFS, &req) != 0 || req.count < 1)
            return false;
        for (unsigned i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (Ioctl(FFd, VIDIOC_QUERYBUF, &buf) != 0)
                return false;
            void *start =
                ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, FFd, buf.m.offset);
            if (start == MAP_FAILED)
                return false;
            FBuffers.push_back({start, buf.length});
        }
        FOut.resize(FDest.fmt.pix.sizeimage);
        return true;
    }

    FrameFormat Format() const override {
        return {int(FDest.fmt.pix.width), int(FDest.fmt.pix.height),
                int(FDest.fmt.pix.bytesperline)};
    }

    bool Start() override {
        if (FStreaming)
            return true;
        for (unsigned i = 0; i < FBuffers.size(); ++i) {
            if (!Queue(i))
                return false;
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(FFd, VIDIOC_STREAMON, &type) != 0) {
            Ioctl(FFd, VIDIOC_STREAMOFF, &type); // takes back the queued buffers
            return false;
        }
        FStreaming = true;
        return true;
    }

    void Stop() override {
        if (!FStreaming)
            return;
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(FFd, VIDIOC_STREAMOFF, &type);
        FStreaming = false;
    }

    ReadResult Read(FrameView &frame, int timeoutMs) override {
        pollfd p{FFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0)
            return errno == EINTR ? ReadResult::Timeout : ReadResult::Lost;
        if (ready == 0)
            return ReadResult::Timeout;

        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(FFd, VIDIOC_DQBUF, &buf) != 0) {
            // An error state with no frame to take would wake every poll at once: the stream is
            // over.
            const bool errorState = p.revents & (POLLERR | POLLHUP | POLLNVAL);
            return errno == EAGAIN && !errorState ? ReadResult::Timeout : ReadResult::Lost;
        }
        if (buf.index >= FBuffers.size())
            return ReadResult::Lost;
        const Buffer &b = FBuffers[buf.index];
        int converted = -1;
        if (!(buf.flags & V4L2_BUF_FLAG_ERROR)) {
            const unsigned used = std::min<std::size_t>(buf.bytesused, b.length);
            converted = v4lconvert_convert(FConvert, &FSource, &FDest,
                                           static_cast<unsigned char *>(b.start), int(used),
                                           FOut.data(), int(FOut.size()));
        }
        if (!Queue(buf.index))
            return ReadResult::Lost;
        if (converted <= 0)
            return ReadResult::Timeout; // a damaged frame is skipped
        frame.format = Format();
        frame.data = FOut.data();
        frame.size = std::min<qsizetype>(converted, qsizetype(FOut.size()));
        return ReadResult::Frame;
    }

private:
    struct Buffer {
        void *start;
        std::size_t length;
    };

    bool Queue(unsigned index) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = index;
        return Ioctl(FFd, VIDIOC_QBUF, &buf) == 0;
    }

    int FFd;
    v4lconvert_data *FConvert = nullptr;
    v4l2_format FSource{};
    v4l2_format FDest{};
    std::vector<Buffer> FBuffers;
    std::vector<unsigned char> FOut;
    bool FStreaming = false;
};

} // namespace

QString CardName(const unsigned char *card, std::size_t size) {
    const auto *text = reinterpret_cast<const char *>(card);
    return QString::fromUtf8(text, qsizetype(::strnlen(text, size)));
}

V4l2Backend::V4l2Backend(QString folder) : FFolder(std::move(folder)) {}

QList<DeviceInfo> V4l2Backend::Devices() {
    static const QRegularExpression nodeName(QStringLiteral("^video(\\d+)$"));
    QList<QPair<int, QString>> nodes;
    const QStringList entries =
        QDir(FFolder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch m = nodeName.match(entry);
        if (m.hasMatch())
            nodes.append({m.captured(1).toInt(), entry});
    }
    std::sort(nodes.begin(), nodes.end());

    QList<DeviceInfo> found;
    for (const auto &node : nodes) {
        const QByteArray path = QFile::encodeName(QDir(FFolder).filePath(node.second));
        const int fd = OpenNode(path);
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && (NodeCaps(cap) & V4L2_CAP_VIDEO_CAPTURE))
            found.append({path, CardName(cap.card, sizeof cap.card)});
        ::close(fd);
    }
    return found;
}

std::unique_ptr<CaptureStream> V4l2Backend::Open(const QByteArray &id) {
    const int fd = OpenNode(id);
    if (fd < 0)
        return nullptr;
    auto stream = std::make_unique<V4l2Stream>(fd);
    if (!stream->Setup())
        return nullptr;
    return stream;
}

} // namespace video
