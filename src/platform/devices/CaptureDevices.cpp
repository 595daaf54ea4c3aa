/*
 * Lists capture sources and asks V4L2 cameras for their modes, inputs and controls. Cameras come
 * from probing the /dev/video* nodes with VIDIOC_QUERYCAP. Microphones come from libavdevice's
 * source listing for pulse, with alsa as the fallback. The lavfi test devices are appended last
 * when virtualDevicesWanted() holds. Each query function opens its own node through V4l2Node, so
 * the calls share no state. Devices that are not V4L2 get fixed answers: a standard mode list,
 * their own name as the only input, and no controls.
 */
#include "platform/devices/CaptureDevices.h"
#include <QDir>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace {
// An open V4L2 node, closed on every way out.
class V4l2Node {
public:
    // A failed open leaves m_fd negative. Every later query then fails through ok() instead of
    // reaching ioctl with a bad descriptor.
    explicit V4l2Node(const QString &path) : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK)) {}
    ~V4l2Node()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is deleted so that exactly one object owns, and closes, each descriptor.
    V4l2Node(const V4l2Node &) = delete;
    V4l2Node &operator=(const V4l2Node &) = delete;
    bool ok() const { return m_fd >= 0; }
    // True only when the node opened and the ioctl returned 0. On failure arg may hold whatever
    // the driver left in it.
    template <typename T> bool query(unsigned long request, T &arg) const { return ok() && ::ioctl(m_fd, request, &arg) == 0; }
private:
    int m_fd;
};

QList<CaptureDevice> avdeviceSources(const char *format)
{
    QList<CaptureDevice> found;
    const AVInputFormat *input = av_find_input_format(format);
    AVDeviceInfoList *list = nullptr;
    // An unknown format, a failed listing or a null list all yield an empty result.
    if (!input || avdevice_list_input_sources(input, nullptr, nullptr, &list) < 0 || !list) {
        avdevice_free_list_devices(&list);
        return found;
    }
    for (int i = 0; i < list->nb_devices; ++i) {
        const AVDeviceInfo *d = list->devices[i];
        // Monitors of outputs are not microphones. ALSA also lists its plugins (rate
        // converters, mixers, bridges to sound servers that may not run); only the
        // entries bound to a sound card are inputs.
        const QByteArray name(d->device_name);
        if (name.endsWith(".monitor") || (qstrcmp(format, "alsa") == 0 && !name.contains("CARD=")))
            continue;
        // The description is preferred as the shown name. The url is always the raw device name,
        // so the source can be reopened with the same format.
        found.append({QString::fromUtf8(d->device_description ? d->device_description : d->device_name),
                      QString::fromLatin1(format), QString::fromUtf8(d->device_name), false});
    }
    avdevice_free_list_devices(&list);
    return found;
}

QString endClause(double seconds)
{
    return seconds > 0 ? QStringLiteral(":duration=") + QString::number(seconds) : QString();
}
}

bool virtualDevicesWanted() { return qEnvironmentVariable("TARVELO_VIRTUAL_DEVICES") == QLatin1String("1"); }

QList<CaptureDevice> cameraDevices()
{
    avdevice_register_all();
    QList<CaptureDevice> found;
    const QDir dev(QStringLiteral("/dev"));
    // QDir::System is needed because device nodes are not regular files.
    QStringList nodes = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    // Sorts by the number after "video" (mid(5)), so video2 comes before video10, where text order
    // would put it after. A suffix that is not a number counts as 0.
    std::sort(nodes.begin(), nodes.end(), [](const QString &a, const QString &b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    for (const QString &node : nodes) {
        const QString path = dev.filePath(node);
        V4l2Node fd(path);
        v4l2_capability cap{};
        if (!fd.query(VIDIOC_QUERYCAP, cap))
            continue;
        // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone rather than the
        // whole device. Nodes of the same camera that do not capture video are then skipped.
        const quint32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (caps & V4L2_CAP_VIDEO_CAPTURE)
            found.append({QString::fromUtf8(reinterpret_cast<const char *>(cap.card)), QStringLiteral("v4l2"), path, false});
    }
    if (virtualDevicesWanted())
        found.append(testPatternCamera());
    return found;
}

QList<CaptureDevice> soundDevices()
{
    avdevice_register_all();
    // Pulse is tried first; ALSA is listed only when pulse yields nothing.
    QList<CaptureDevice> found = avdeviceSources("pulse");
    if (found.isEmpty())
        found = avdeviceSources("alsa");
    if (virtualDevicesWanted())
        found.append(testToneMicrophone());
    return found;
}

CaptureDevice testPatternCamera(double endAfterSeconds)
{
    // testsrc2 moves; realtime paces it as a camera would be.
    return {QStringLiteral("Test pattern"), QStringLiteral("lavfi"),
            QStringLiteral("testsrc2=size=%1x%2:rate=%3") + endClause(endAfterSeconds) + QStringLiteral(",realtime"),
            true};
}

CaptureDevice testToneMicrophone(double endAfterSeconds)
{
    // A 440 Hz tone that swells and fades once a second, so the level bar moves.
    return {QStringLiteral("Test tone"), QStringLiteral("lavfi"),
            QStringLiteral("sine=frequency=440:sample_rate=48000") + endClause(endAfterSeconds)
                + QStringLiteral(",volume='if(isnan(t),1,1+6*abs(sin(PI*t)))':eval=frame,aformat=channel_layouts=stereo,arealtime"),
            true};
}

QList<VideoMode> videoModes(const CaptureDevice &camera)
{
    // Generated sources accept any size, so they offer this fixed list.
    if (camera.format != QLatin1String("v4l2"))
        return {{320, 240, 15}, {320, 240, 30}, {640, 480, 15}, {640, 480, 25}, {640, 480, 30}, {1280, 720, 25}};
    QList<VideoMode> modes;
    V4l2Node fd(camera.url);
    v4l2_fmtdesc fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Each enumeration raises index until the ioctl fails, which is how V4L2 marks the end of a
    // list.
    for (fmt.index = 0; fd.query(VIDIOC_ENUM_FMT, fmt); ++fmt.index) {
        v4l2_frmsizeenum size{};
        size.pixel_format = fmt.pixelformat;
        // The loop stops at the first stepwise or continuous size, so such formats contribute no
        // modes.
        for (size.index = 0; fd.query(VIDIOC_ENUM_FRAMESIZES, size) && size.type == V4L2_FRMSIZE_TYPE_DISCRETE;
             ++size.index) {
            v4l2_frmivalenum ival{};
            ival.pixel_format = fmt.pixelformat;
            ival.width = size.discrete.width;
            ival.height = size.discrete.height;
            for (ival.index = 0; fd.query(VIDIOC_ENUM_FRAMEINTERVALS, ival) && ival.type == V4L2_FRMIVAL_TYPE_DISCRETE;
                 ++ival.index) {
                // A zero numerator is skipped to avoid dividing by zero.
                if (ival.discrete.numerator == 0)
                    continue;
                // Integer division truncates: an interval of 1/30 gives 30, and 1001/30000 gives
                // 29. Intervals longer than a second give 0 and are dropped below. A mode offered
                // by several pixel formats is listed once.
                const VideoMode mode{int(size.discrete.width), int(size.discrete.height),
                                     int(ival.discrete.denominator / ival.discrete.numerator)};
                if (mode.fps > 0 && !modes.contains(mode))
                    modes.append(mode);
            }
        }
    }
    return modes;
}

QStringList cameraInputs(const CaptureDevice &camera)
{
    if (camera.format != QLatin1String("v4l2"))
        return {camera.name};
    QStringList inputs;
    V4l2Node fd(camera.url);
    v4l2_input input{};
    for (input.index = 0; fd.query(VIDIOC_ENUMINPUT, input); ++input.index)
        inputs << QString::fromUtf8(reinterpret_cast<const char *>(input.name));
    return inputs;
}

QList<CameraControl> cameraControls(const CaptureDevice &camera)
{
    QList<CameraControl> controls;
    if (camera.format != QLatin1String("v4l2"))
        return controls;
    V4l2Node fd(camera.url);
    v4l2_queryctrl q{};
    // An id of 0 with the NEXT_CTRL flag asks the driver for the first control. Each pass then ORs
    // the flag into the returned id to step to the next one.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (fd.query(VIDIOC_QUERYCTRL, q)) {
        if (q.type == V4L2_CTRL_TYPE_INTEGER && !(q.flags & V4L2_CTRL_FLAG_DISABLED)) {
            v4l2_control c{};
            c.id = q.id;
            // If reading the current value fails, value stays 0.
            fd.query(VIDIOC_G_CTRL, c);
            // The step is raised to at least 1, so callers can step through the range without a
            // zero increment.
            controls.append({q.id, QString::fromUtf8(reinterpret_cast<const char *>(q.name)), q.minimum, q.maximum,
                             qMax(1, q.step), c.value});
        }
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

bool setCameraControl(const CaptureDevice &camera, quint32 id, int value)
{
    V4l2Node fd(camera.url);
    v4l2_control c{};
    c.id = id;
    c.value = value;
    return fd.query(VIDIOC_S_CTRL, c);
}
