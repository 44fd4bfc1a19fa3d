// A private PulseAudio server for tests of the real sound road, and what such a test needs around
// it: a null sink "ci_null" whose monitor is recorded with parec (TSinkRecorder), and one
// microphone: "ci_mic" made from that monitor, or a pipe source "ci_pipe" that a test feeds in
// real time (TPipeFeeder), or none (kNoMicrophone: the sink's monitor is the only source, and Qt
// hides monitors). The recording keeps the arrival time of each piece that parec hands
// over, so a test can tell when each recorded sample was played without sleeping.
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/Timeout.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

using TSteadyTime = std::chrono::steady_clock::time_point;

inline double MsBetween(TSteadyTime from, TSteadyTime to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// True when the programs a real-sound test runs are installed.
inline bool PulseAudioInstalled() {
    for (const char *tool : {"pulseaudio", "pactl", "parec"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

// Starts the server in `folder` (its runtime folder and home there); stopped with the object.
class TPulseServer {
public:
    // The pipe source's format.
    static constexpr int kPipeRate = 48000;
    // The default source that asks for a server without a microphone.
    static constexpr const char *kNoMicrophone = "";

    TPulseServer(const QString &folder, const QString &defaultSource = "ci_mic") : FFolder(folder) {
        const bool microphone = defaultSource != kNoMicrophone;
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert("XDG_RUNTIME_DIR", folder + "/runtime");
        FEnv.insert("HOME", folder);
        FEnv.remove("PULSE_SERVER");
        QDir().mkpath(folder + "/runtime");
        QFile::setPermissions(folder + "/runtime", QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
        // The one microphone: the remap of the sink's monitor, or the pipe source.
        const QString source =
            defaultSource == "ci_pipe"
                ? QString("--load=module-pipe-source source_name=ci_pipe file=%1 format=s16le "
                          "rate=%2 channels=1 source_properties=device.description=CI_Pipe")
                      .arg(PipePath())
                      .arg(kPipeRate)
                : QString("--load=module-remap-source master=ci_null.monitor source_name=ci_mic "
                          "source_properties=device.description=CI_Mic");
        QStringList arguments{"--daemonize=yes",
                              "--exit-idle-time=-1",
                              "--disallow-exit",
                              "-n",
                              "--load=module-native-protocol-unix",
                              "--load=module-null-sink sink_name=ci_null "
                              "sink_properties=device.description=CI_Speaker"};
        if (microphone)
            arguments << source;
        FStarted = Run("pulseaudio", arguments) && Run("pactl", {"set-default-sink", "ci_null"}) &&
                   (!microphone || Run("pactl", {"set-default-source", defaultSource}));
    }
    ~TPulseServer() { Run("pulseaudio", {"--kill"}); }
    TPulseServer(const TPulseServer &) = delete;
    TPulseServer &operator=(const TPulseServer &) = delete;

    bool Started() const { return FStarted; }
    // The environment of a process that is to use this server.
    QProcessEnvironment Environment() const { return FEnv; }
    QString Output() const { return FOutput; }
    QString PipePath() const { return FFolder + "/mic.fifo"; }

private:
    bool Run(const QString &program, const QStringList &arguments) {
        QProcess p;
        p.setProcessEnvironment(FEnv);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        const bool ok =
            p.waitForFinished(2 * kTimeout) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        FOutput += QString::fromLocal8Bit(p.readAll());
        return ok;
    }
    QString FFolder;
    QProcessEnvironment FEnv;
    QString FOutput;
    bool FStarted = false;
};

// A 16-bit mono recording with the steady-clock time at which each piece of it arrived.
struct TRecording {
    int Rate = 8000;
    QByteArray Pcm;
    // (samples recorded so far, when that piece arrived), in order.
    std::vector<std::pair<qint64, TSteadyTime>> Arrivals;

    qint64 Samples() const { return Pcm.size() / 2; }
    int Sample(qint64 i) const {
        return qFromLittleEndian<qint16>(reinterpret_cast<const uchar *>(Pcm.constData()) + 2 * i);
    }
    // When sample i was played, at the latest: the sink plays at a steady rate, and each piece
    // arrives after its samples were played, so the piece that arrived least late fixes the
    // timeline.
    TSteadyTime PlayedAt(qint64 i) const {
        using namespace std::chrono;
        auto best = duration<double, std::micro>::max();
        for (const auto &[samples, when] : Arrivals)
            best = std::min(best, duration<double, std::micro>(when.time_since_epoch()) -
                                      duration<double, std::micro>(samples * 1e6 / Rate));
        const auto at = best + duration<double, std::micro>(i * 1e6 / Rate);
        return TSteadyTime(duration_cast<steady_clock::duration>(at));
    }
};

// Records a source (the null sink's monitor unless told) with parec from construction to Stop.
class TSinkRecorder {
public:
    explicit TSinkRecorder(int rate = 8000, const char *source = "ci_null.monitor") {
        FRecording.Rate = rate;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string rateArg = "--rate=" + std::to_string(rate);
        const char *argv[] = {
            "parec",         "-d",           "ci_null.monitor",   "--raw", "--format=s16le",
            rateArg.c_str(), "--channels=1", "--latency-msec=10", nullptr};
        const int spawned =
            posix_spawnp(&FPid, "parec", &actions, nullptr, const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            FPid = -1;
            ::close(fds[0]);
            return;
        }
        FFd = fds[0];
        FThread = std::thread([this] { Read(); });
    }
    ~TSinkRecorder() { Stop(); }
    TSinkRecorder(const TSinkRecorder &) = delete;
    TSinkRecorder &operator=(const TSinkRecorder &) = delete;

    bool Running() const { return FPid > 0; }
    qint64 Samples() const {
        std::lock_guard<std::mutex> guard(FLock);
        return FRecording.Samples();
    }
    // Ends parec (the process this recorder started) and answers what was recorded.
    TRecording Stop() {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            int status = 0;
            ::waitpid(FPid, &status, 0);
            FPid = -1;
        }
        if (FThread.joinable())
            FThread.join();
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
        std::lock_guard<std::mutex> guard(FLock);
        return FRecording;
    }

private:
    void Read() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(FFd, buf, sizeof buf);
            const TSteadyTime now = std::chrono::steady_clock::now();
            if (n <= 0)
                return;
            std::lock_guard<std::mutex> guard(FLock);
            FRecording.Pcm.append(buf, int(n));
            FRecording.Arrivals.emplace_back(FRecording.Samples(), now);
        }
    }

    pid_t FPid = -1;
    int FFd = -1;
    std::thread FThread;
    mutable std::mutex FLock;
    TRecording FRecording;
};

// Writes PCM into the pipe source's FIFO at real time, in 10 ms pieces, on a thread of its own;
// what the source cannot take at once is dropped, as a sound card would. The source reads its
// FIFO only while someone records from it: a recorder of its own keeps it reading, so that a
// capture that starts later gets the sound of that moment, not a backlog.
class TPipeFeeder {
public:
    // next(samples) gives the next `samples` samples of sound.
    TPipeFeeder(const QString &fifo, int rate, std::function<QByteArray(qsizetype)> next)
        : FRate(rate), FNext(std::move(next)), FDrain(rate, "ci_pipe") {
        FFd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (FFd >= 0)
            FThread = std::thread([this] { Run(); });
    }
    ~TPipeFeeder() {
        {
            std::lock_guard<std::mutex> guard(FLock);
            FStop = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
        if (FFd >= 0)
            ::close(FFd);
    }
    TPipeFeeder(const TPipeFeeder &) = delete;
    TPipeFeeder &operator=(const TPipeFeeder &) = delete;

    bool Open() const { return FFd >= 0 && FDrain.Running(); }

private:
    void Run() {
        const qsizetype piece = FRate / 100;
        auto deadline = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> guard(FLock);
        while (!FStop) {
            const QByteArray pcm = FNext(piece);
            (void)!::write(FFd, pcm.constData(), size_t(pcm.size()));
            deadline += std::chrono::milliseconds(10);
            FWake.wait_until(guard, deadline, [this] { return FStop; });
        }
    }

    int FRate;
    std::function<QByteArray(qsizetype)> FNext;
    TSinkRecorder FDrain;
    int FFd = -1;
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
};

// Where a tone is heard in a recording, in 10 ms blocks whose level passes a threshold.
struct TToneSpan {
    qint64 FirstSample = -1; // the first sample of the tone; -1: never heard
    qint64 LastSample = -1;
    double HeardMs = 0; // the blocks that carry the tone, together
    // The longest run of quiet blocks between the first and the last sound.
    double LongestGapMs = 0;
};

inline TToneSpan FindTone(const TRecording &r, int amplitude, qint64 fromSample = 0) {
    TToneSpan span;
    const qint64 block = r.Rate / 100;
    const double threshold = amplitude * 0.3;
    qint64 gapBlocks = 0;
    for (qint64 b = fromSample; b + block <= r.Samples(); b += block) {
        double sum = 0;
        for (qint64 i = b; i < b + block; ++i)
            sum += double(r.Sample(i)) * r.Sample(i);
        const double rms = std::sqrt(sum / double(block));
        if (rms < threshold / std::sqrt(2.0)) {
            if (span.FirstSample >= 0)
                ++gapBlocks;
            continue;
        }
        if (span.FirstSample < 0) {
            span.FirstSample = b;
            for (qint64 i = b; i < b + block; ++i)
                if (std::abs(r.Sample(i)) >= threshold) {
                    span.FirstSample = i;
                    break;
                }
        } else {
            span.LongestGapMs = std::max(span.LongestGapMs, gapBlocks * 10.0);
        }
        gapBlocks = 0;
        span.HeardMs += 10;
        span.LastSample = b + block - 1;
        for (qint64 i = b + block - 1; i >= b; --i)
            if (std::abs(r.Sample(i)) >= threshold) {
                span.LastSample = i;
                break;
            }
    }
    return span;
}

// The parent's half of a real-sound test: starts a private server, runs the current test in a
// child process that uses it (Qt Multimedia meets its sound server once per process) and reports
// the child's result. Skips where PulseAudio is not installed. The child runs the test's body:
//     if (!InTestChild()) { RunInPulseChild(); return; }
inline void RunInPulseChild(const QString &defaultSource = "ci_mic", int limitMs = 100000) {
    if (!PulseAudioInstalled())
        GTEST_SKIP() << "pulseaudio is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TPulseServer server(folder.path(), defaultSource);
    ASSERT_TRUE(server.Started()) << server.Output().toStdString();
    QProcessEnvironment env = server.Environment();
    env.insert("TRELWYN_KEEP_RUNTIME_DIR", "1");
    env.insert("TRELWYN_PULSE_PIPE", server.PipePath());
    QString output;
    const int code = RunCurrentTestInChild(env, &output, limitMs);
    EXPECT_EQ(code, 0) << output.toStdString();
    // The figures the child measured show in the parent's output.
    for (const QString &line : output.split('\n'))
        if (line.startsWith("measured:"))
            std::printf("%s\n", qPrintable(line));
}

// In the child: the pipe source's FIFO.
inline QString PulsePipePath() { return qEnvironmentVariable("TRELWYN_PULSE_PIPE"); }

// How a tone sent in real time was played: the share of it heard, and its delay from the
// arrival of its first packet to its first sound, and from the arrival of its last packet to
// the sound of that packet.
struct TPlayedTone {
    double HeardShare = 0;
    double FirstDelayMs = 0;
    double LastDelayMs = 0;
    double LongestGapMs = 0;
};

// firstArrival, lastArrival: when the first and the last packet reached the player; lastMs: the
// length of the last packet's sound; sentMs: the length of the whole tone.
inline TPlayedTone MeasurePlayedTone(const TRecording &r, int amplitude, TSteadyTime firstArrival,
                                     TSteadyTime lastArrival, double lastMs, double sentMs) {
    TPlayedTone figures;
    const TToneSpan span = FindTone(r, amplitude);
    if (span.FirstSample < 0)
        return figures;
    figures.HeardShare = span.HeardMs / sentMs;
    figures.FirstDelayMs = MsBetween(firstArrival, r.PlayedAt(span.FirstSample));
    // The last packet's sound began lastMs before the tone's end.
    const qint64 lastStart = span.LastSample - qint64(lastMs * r.Rate / 1000);
    figures.LastDelayMs = MsBetween(lastArrival, r.PlayedAt(lastStart));
    figures.LongestGapMs = span.LongestGapMs;
    return figures;
}

inline std::string Describe(const TPlayedTone &t) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "heard %.1f%%, first sound %.1f ms after the first packet, last packet's sound "
                  "%.1f ms after it arrived, longest gap %.0f ms",
                  t.HeardShare * 100, t.FirstDelayMs, t.LastDelayMs, t.LongestGapMs);
    return text;
}

// Sends `count` pieces of a tone at real time, one every periodMs, on the thread it lives on
// (its event loop must run): send(pcm) gets each piece; the moments each was sent are kept.
class TRealTimeTone {
public:
    TRealTimeTone(int rate, int periodMs, int count, int amplitude,
                  std::function<void(const QByteArray &pcm)> send)
        : FRate(rate), FPeriodMs(periodMs), FCount(count), FAmplitude(amplitude),
          FSend(std::move(send)) {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        FStart = std::chrono::steady_clock::now();
        Tick();
        FTimer.start();
    }
    bool Done() const { return int(FSent.size()) >= FCount; }
    const std::vector<TSteadyTime> &Sent() const { return FSent; }
    double PieceMs() const { return FPeriodMs; }
    double TotalMs() const { return double(FPeriodMs) * FCount; }

    // A sine tone of 440 Hz, continuous from piece to piece.
    static QByteArray Tone(int rate, int amplitude, qsizetype samples, qint64 first) {
        QByteArray pcm(samples * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < samples; ++i) {
            const double v =
                amplitude * std::sin(2 * 3.14159265358979 * 440 * double(first + i) / rate);
            qToLittleEndian<qint16>(qint16(std::lround(v)), pcm.data() + 2 * i);
        }
        return pcm;
    }

private:
    void Tick() {
        const auto now = std::chrono::steady_clock::now();
        while (!Done() && now >= FStart + std::chrono::milliseconds(FPeriodMs) * FSent.size()) {
            const qsizetype samples = qsizetype(FRate) * FPeriodMs / 1000;
            const qint64 first = qint64(FSent.size()) * samples;
            FSent.push_back(std::chrono::steady_clock::now());
            FSend(Tone(FRate, FAmplitude, samples, first));
        }
        if (Done())
            FTimer.stop();
    }

    int FRate, FPeriodMs, FCount, FAmplitude;
    std::function<void(const QByteArray &)> FSend;
    QTimer FTimer;
    TSteadyTime FStart;
    std::vector<TSteadyTime> FSent;
};
