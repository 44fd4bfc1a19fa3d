/*
 * Lists the video capture nodes of a folder and opens one as a stream of RGB frames. Opening
 * settles a device format that libv4lconvert can read, then maps the driver's buffers; starting
 * queues them, and each read waits for a filled one, converts it into a single output buffer and
 * queues it again. The device's format and the converted format are kept side by side and must
 * change together, so mapping always derives the second from the first. A mode is changed only
 * while stopped, since that releases and remaps every buffer.
 */
#include "platform/video/V4l2Backend.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSize>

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

// Only a request: the driver may grant another number, and MapBuffers goes by the count it writes
// back.
constexpr unsigned kBufferCount = 4;
// Lists a driver gives (formats, sizes, rates, controls) are read no further than this.
constexpr quint32 kMaxEnumerated = 512;

// Repeats a call that a signal interrupted, so that EINTR is not taken for a device failure. Other
// errors come back as -1 with errno untouched, which Read needs to tell EAGAIN from a lost device.
int Ioctl(int fd, unsigned long request, void *arg) {
    int rc;
    do {
        rc = ::ioctl(fd, request, arg);
    } while (rc == -1 && errno == EINTR);
    return rc;
}

// O_NONBLOCK makes taking a buffer fail with EAGAIN when none is ready, so only the poll in Read
// waits. O_CLOEXEC keeps the device from staying open in programs this one starts.
int OpenNode(const QByteArray &path) {
    return ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// The capabilities of the node itself when the driver tells them apart from the whole device's.
quint32 NodeCaps(const v4l2_capability &cap) {
    // One device may have several nodes, and capabilities then covers all of them; device_caps is
    // filled in only when the flag says so.
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

// Compared as unsigned, before any conversion to int, so a huge side from the driver cannot pass
// as a negative one.
bool SidesAcceptable(const v4l2_pix_format &pix) {
    return pix.width >= 1 && pix.width <= unsigned(kMaxFrameSide) && pix.height >= 1 &&
           pix.height <= unsigned(kMaxFrameSide);
}

class V4l2Stream : public CaptureStream {
public:
    // Takes over the descriptor: the destructor closes it, also when Setup fails.
    explicit V4l2Stream(int fd) : FFd(fd) {}
    ~V4l2Stream() override {
        // Streaming ends before the buffers it fills are unmapped, and the converter goes before
        // the descriptor it was created on.
        Stop();
        for (const Buffer &b : FBuffers)
            ::munmap(b.start, b.length);
        FBuffers.clear();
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
        // Both are needed: a node may capture video yet offer no streaming, and then there would
        // be no buffers to map.
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
            return false;
        FConvert = v4lconvert_create(FFd);
        if (!FConvert)
            return false;

        v4l2_format current{};
        current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(FFd, VIDIOC_G_FMT, &current) != 0 || !SidesAcceptable(current.fmt.pix))
            return false;
        // FDest starts as a wish, the current size in RGB24. The converter answers in FSource with
        // the device format to set for it, and may adjust FDest as well.
        FDest = current;
        FDest.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        if (v4lconvert_try_format(FConvert, &FDest, &FSource) != 0)
            return false;
        // The driver writes what it really set back into FSource, possibly another size, which is
        // why MapBuffers checks the sides again.
        if (!SidesAcceptable(FSource.fmt.pix) || Ioctl(FFd, VIDIOC_S_FMT, &FSource) != 0)
            return false;
        return MapBuffers();
    }

    // The converted frame follows the size the driver set; then the buffers are mapped.
    bool MapBuffers() {
        if (!SidesAcceptable(FSource.fmt.pix))
            return false;
        FDest.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        FDest.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        FDest.fmt.pix.field = FSource.fmt.pix.field;
        FDest.fmt.pix.width = FSource.fmt.pix.width;
        FDest.fmt.pix.height = FSource.fmt.pix.height;
        // Converted rows carry no padding: 640x480 gives 1920 bytes a row and 921600 in all. The
        // largest frame, 4096x4096, takes 50331648 bytes, which still fits an int.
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
            // On a failure here or in the mapping below, the buffers mapped so far stay in
            // FBuffers, where UnmapBuffers or the destructor finds them.
            if (Ioctl(FFd, VIDIOC_QUERYBUF, &buf) != 0)
                return false;
            // The offset is the driver's token for this buffer, not a position in a file, and is
            // valid only with the length given beside it.
            void *start =
                ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, FFd, buf.m.offset);
            if (start == MAP_FAILED)
                return false;
            // Pushed in index order, so a buffer's place in FBuffers is its driver index; Read and
            // Queue rely on that.
            FBuffers.push_back({start, buf.length});
        }
        // One output buffer serves all frames, so each conversion overwrites the frame before it.
        FOut.resize(FDest.fmt.pix.sizeimage);
        return true;
    }

    void UnmapBuffers() {
        for (const Buffer &b : FBuffers)
            ::munmap(b.start, b.length);
        // The mappings go first, because a driver may refuse to free buffers that are still
        // mapped.
        FBuffers.clear();
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        Ioctl(FFd, VIDIOC_REQBUFS, &req); // count 0 frees the driver's buffers
    }

    QList<CaptureMode> Modes() const override {
        QList<CaptureMode> modes;
        // The driver ends the list by failing on the first index past it; the bound stops one that
        // never does.
        for (quint32 i = 0; i < kMaxEnumerated; ++i) {
            v4l2_fmtdesc desc{};
            desc.index = i;
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (Ioctl(FFd, VIDIOC_ENUM_FMT, &desc) != 0)
                break;
            // A compressed format other than JPEG is nothing the converter can read.
            const bool jpeg =
                desc.pixelformat == V4L2_PIX_FMT_MJPEG || desc.pixelformat == V4L2_PIX_FMT_JPEG;
            if ((desc.flags & V4L2_FMT_FLAG_COMPRESSED) && !jpeg)
                continue;
            for (const QSize &size : FrameSizes(desc.pixelformat)) {
                CaptureMode m;
                m.fourcc = desc.pixelformat;
                m.width = size.width();
                m.height = size.height();
                m.bitsPerPixel = BitsPerPixel(desc.pixelformat);
                // Needs the pixel format and size already filled in, as the driver lists intervals
                // for exactly that combination.
                FrameRates(m);
                modes.append(m);
            }
        }
        return modes;
    }

    CaptureMode CurrentMode() const override {
        CaptureMode m;
        // Taken from the device's side, since FDest would report RGB24 whatever the camera sends.
        m.fourcc = FSource.fmt.pix.pixelformat;
        m.width = int(FSource.fmt.pix.width);
        m.height = int(FSource.fmt.pix.height);
        m.bitsPerPixel = BitsPerPixel(m.fourcc);
        return m;
    }

    bool SetMode(const CaptureMode &mode) override {
        if (FStreaming || mode.width < 1 || mode.width > kMaxFrameSide || mode.height < 1 ||
            mode.height > kMaxFrameSide)
            return false;
        // Drivers answer a format change with EBUSY while buffers are allocated, so they are
        // released before the format is set.
        UnmapBuffers();
        v4l2_format wanted{};
        wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        wanted.fmt.pix.pixelformat = mode.fourcc;
        wanted.fmt.pix.width = unsigned(mode.width);
        wanted.fmt.pix.height = unsigned(mode.height);
        wanted.fmt.pix.field = V4L2_FIELD_ANY;
        // A driver may succeed and yet substitute another pixel format, which counts as a refusal
        // here. A size it adjusted is accepted, and Format() then gives the driver's size.
        const bool set =
            Ioctl(FFd, VIDIOC_S_FMT, &wanted) == 0 && wanted.fmt.pix.pixelformat == mode.fourcc;
        if (set)
            FSource = wanted;
        // Mapped again in any case, at whatever format the device now has.
        v4l2_format now{};
        now.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(FFd, VIDIOC_G_FMT, &now) == 0)
            FSource = now;
        // MapBuffers stands first so that it runs even when the mode was refused; the other way
        // round, a refusal would leave the stream without buffers.
        return MapBuffers() && set;
    }

    QList<CameraControl> Controls() override {
        QList<CameraControl> controls;
        v4l2_queryctrl query{};
        // With this flag the driver returns the first control whose id is above the given one, so
        // the walk needs no list of known ids.
        query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        for (int n = 0; n < int(kMaxEnumerated) && Ioctl(FFd, VIDIOC_QUERYCTRL, &query) == 0; ++n) {
            const quint32 id = query.id;
            // Set before any continue below; otherwise a skipped control would be asked for again
            // until the bound is reached.
            query.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
            if (query.flags & V4L2_CTRL_FLAG_DISABLED)
                continue;
            CameraControl c;
            switch (query.type) {
            case V4L2_CTRL_TYPE_INTEGER:
                c.kind = ControlKind::Integer;
                break;
            case V4L2_CTRL_TYPE_BOOLEAN:
                c.kind = ControlKind::Boolean;
                break;
            case V4L2_CTRL_TYPE_MENU:
                c.kind = ControlKind::Menu;
                break;
            case V4L2_CTRL_TYPE_INTEGER_MENU:
                c.kind = ControlKind::IntegerMenu;
                break;
            case V4L2_CTRL_TYPE_BUTTON:
                c.kind = ControlKind::Button;
                break;
            // This continue moves the for loop on to the next control, so nothing is appended.
            default:
                continue; // classes, strings and 64-bit values are not offered
            }
            c.id = id;
            c.name = CardName(query.name, sizeof query.name);
            c.minimum = query.minimum;
            c.maximum = query.maximum;
            c.step = std::max(query.step, 1);
            c.defaultValue = query.default_value;
            // A grabbed control is one the driver holds fixed for the moment, for instance during
            // streaming; it is shown as read-only too.
            c.readOnly = query.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED);
            c.inactive = query.flags & V4L2_CTRL_FLAG_INACTIVE;
            if (c.kind == ControlKind::Menu || c.kind == ControlKind::IntegerMenu) {
                // A menu's bounds come from the driver: looked at only within a sane count.
                const qint64 last = std::min<qint64>(query.maximum, qint64(query.minimum) + 255);
                // Counted in 64 bits, so adding 255 to the minimum cannot overflow. Bounds 0 to 3
                // ask for four items; 0 to 100000 stops after item 255. A negative minimum starts
                // at 0, as menu indexes are unsigned.
                for (qint64 i = std::max(query.minimum, 0); i <= last; ++i) {
                    v4l2_querymenu item{};
                    item.id = id;
                    item.index = quint32(i);
                    if (Ioctl(FFd, VIDIOC_QUERYMENU, &item) != 0)
                        continue; // a gap in the menu
                    // The item's name and value share the same storage, so the control's kind
                    // decides which of them may be read.
                    const QString name = c.kind == ControlKind::Menu
                                             ? CardName(item.name, sizeof item.name)
                                             : QString::number(qlonglong(item.value));
                    c.menu.append({qint32(i), name});
                }
            }
            // A button only triggers an action and has no value to read. A control whose value
            // cannot be read shows its default.
            if (c.kind != ControlKind::Button) {
                v4l2_control value{};
                value.id = id;
                if (Ioctl(FFd, VIDIOC_G_CTRL, &value) == 0)
                    c.value = value.value;
                else
                    c.value = c.defaultValue;
            }
            controls.append(c);
        }
        return controls;
    }

    bool SetControl(quint32 id, qint32 value) override {
        v4l2_control control{};
        control.id = id;
        control.value = value;
        // True means the driver took the request; it may have adjusted the value to one it
        // supports.
        return Ioctl(FFd, VIDIOC_S_CTRL, &control) == 0;
    }

    FrameFormat Format() const override {
        return {int(FDest.fmt.pix.width), int(FDest.fmt.pix.height),
                int(FDest.fmt.pix.bytesperline)};
    }

    bool Start() override {
        if (FStreaming)
            return true;
        // All buffers are handed over before streaming begins, so the driver has somewhere to put
        // the first frames.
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
        // This also takes every buffer back from the driver, filled or not, so the next Start can
        // queue them all again.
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
        // From here the buffer is the program's, and the driver leaves it alone until Queue
        // returns it.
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
        // The driver marks a buffer whose data may be corrupt. It is not converted, so converted
        // stays -1, but it still goes back to the queue.
        if (!(buf.flags & V4L2_BUF_FLAG_ERROR)) {
            // The driver's byte count is held to the mapped length, so the converter never reads
            // past the mapping.
            const unsigned used = std::min<std::size_t>(buf.bytesused, b.length);
            converted = v4lconvert_convert(FConvert, &FSource, &FDest,
                                           static_cast<unsigned char *>(b.start), int(used),
                                           FOut.data(), int(FOut.size()));
        }
        // Queued only after the conversion, which reads from it, and before the result is judged:
        // otherwise each damaged frame would cost the driver a buffer until none was left.
        if (!Queue(buf.index))
            return ReadResult::Lost;
        if (converted <= 0)
            return ReadResult::Timeout; // a damaged frame is skipped
        frame.format = Format();
        frame.data = FOut.data();
        // The size is what the converter produced, not what the format implies, so FrameUsable can
        // recognise a short frame.
        frame.size = std::min<qsizetype>(converted, qsizetype(FOut.size()));
        return ReadResult::Frame;
    }

private:
    struct Buffer {
        void *start;
        std::size_t length;
    };

    // The frame sizes of a pixel format: the listed ones, or for a range the usual sizes within
    // it and its largest.
    QList<QSize> FrameSizes(quint32 fourcc) const {
        QList<QSize> sizes;
        for (quint32 i = 0; i < kMaxEnumerated; ++i) {
            v4l2_frmsizeenum size{};
            size.index = i;
            size.pixel_format = fourcc;
            if (Ioctl(FFd, VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                // Cut to one above the limit before the conversion to int: a width of 4294967295
                // becomes 4097 and fails the test below instead of turning into -1.
                const QSize s(int(std::min<quint32>(size.discrete.width, kMaxFrameSide + 1)),
                              int(std::min<quint32>(size.discrete.height, kMaxFrameSide + 1)));
                if (s.width() >= 1 && s.width() <= kMaxFrameSide && s.height() >= 1 &&
                    s.height() <= kMaxFrameSide)
                    sizes.append(s);
                continue;
            }
            const v4l2_frmsize_stepwise &r = size.stepwise;
            // Steps count from the minimum. With a minimum of 176x144 and steps of 16, 640x480
            // fits (464 and 336 are multiples of 16), but 1920x1080 does not (936 leaves 8). The
            // minimum is tested first, so the unsigned subtractions cannot wrap.
            const auto fits = [&](quint32 w, quint32 h) {
                const quint32 sw = std::max(r.step_width, 1u), sh = std::max(r.step_height, 1u);
                return w >= r.min_width && w <= r.max_width && h >= r.min_height &&
                       h <= r.max_height && (w - r.min_width) % sw == 0 &&
                       (h - r.min_height) % sh == 0 && w <= unsigned(kMaxFrameSide) &&
                       h <= unsigned(kMaxFrameSide);
            };
            static const QSize usual[] = {{160, 120}, {320, 240},  {640, 480},
                                          {800, 600}, {1280, 720}, {1920, 1080}};
            for (const QSize &u : usual) {
                if (fits(unsigned(u.width()), unsigned(u.height())))
                    sizes.append(u);
            }
            // The range's top, cut to the program's limit, is offered too unless the usual sizes
            // already hold it: a maximum of 2592x1944 is appended last, 1920x1080 is not repeated.
            const QSize largest(int(std::min<quint32>(r.max_width, kMaxFrameSide)),
                                int(std::min<quint32>(r.max_height, kMaxFrameSide)));
            if (largest.width() >= 1 && largest.height() >= 1 && !sizes.contains(largest))
                sizes.append(largest);
            break; // a range is the format's only entry
        }
        return sizes;
    }

    // The mode's fastest and slowest rates from the listed frame intervals.
    void FrameRates(CaptureMode &mode) const {
        for (quint32 i = 0; i < kMaxEnumerated; ++i) {
            v4l2_frmivalenum ival{};
            ival.index = i;
            ival.pixel_format = mode.fourcc;
            ival.width = unsigned(mode.width);
            ival.height = unsigned(mode.height);
            if (Ioctl(FFd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) != 0)
                break;
            // A rate is the inverse of an interval: 1/30 s gives 30, 1001/30000 s about 29.97. A
            // zero numerator gives 0, which stands for unknown.
            const auto rate = [](const v4l2_fract &f) {
                return f.numerator > 0 ? double(f.denominator) / f.numerator : 0.0;
            };
            double fast, slow;
            if (ival.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                fast = slow = rate(ival.discrete);
            } else {
                // The shortest interval is the fastest rate, so min and max change places here.
                fast = rate(ival.stepwise.min);
                slow = rate(ival.stepwise.max);
            }
            // The first known rate listed is kept. Intervals of 1/30, 1/15 and 1/5 s give a
            // frameRate of 30, a maximum of 30 and a minimum of 5.
            if (mode.frameRate == 0)
                mode.frameRate = fast;
            mode.maxFrameRate = std::max(mode.maxFrameRate, fast);
            // Zero means unknown on both sides: an unknown rate must not become the minimum, and
            // an unset minimum must accept the first known one.
            if (slow > 0 && (mode.minFrameRate == 0 || slow < mode.minFrameRate))
                mode.minFrameRate = slow;
            if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                break;
        }
    }

    // Gives a buffer to the driver, which may write into it from then on; its contents must no
    // longer be needed.
    bool Queue(unsigned index) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = index;
        return Ioctl(FFd, VIDIOC_QBUF, &buf) == 0;
    }

    int FFd;
    v4lconvert_data *FConvert = nullptr;
    // The device's own format, as the driver last reported it; the converter reads frames by it.
    v4l2_format FSource{};
    // The RGB24 format the converter writes, at the size of FSource; Format() is taken from it.
    v4l2_format FDest{};
    std::vector<Buffer> FBuffers;
    // Holds the converted frame that a FrameView points into.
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
    // The name filter below would also let through names such as "video-x"; only a number after
    // the prefix makes a node.
    static const QRegularExpression nodeName(QStringLiteral("^video(\\d+)$"));
    QList<QPair<int, QString>> nodes;
    // QDir::System is what brings in device nodes, which Files alone leaves out.
    const QStringList entries =
        QDir(FFolder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch m = nodeName.match(entry);
        if (m.hasMatch())
            nodes.append({m.captured(1).toInt(), entry});
    }
    // Sorted by number, so video2 comes before video10, which sorting by name would reverse.
    std::sort(nodes.begin(), nodes.end());

    QList<DeviceInfo> found;
    for (const auto &node : nodes) {
        const QByteArray path = QFile::encodeName(QDir(FFolder).filePath(node.second));
        const int fd = OpenNode(path);
        // A node that cannot be opened, for lack of permission for example, is left out without
        // ending the search.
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
    // On failure the stream's destructor closes the descriptor and releases whatever Setup had
    // already acquired.
    if (!stream->Setup())
        return nullptr;
    return stream;
}

} // namespace video
