#pragma once
#include "platform/player/PlayEngine.h"
#include <memory>

class QAudioSink;
class QIODevice;

// The default sound device through Qt Multimedia. Without a device, start() says so and
// the player keeps its time by the system clock.
class QtAudioOutput final : public PlayerAudioOutput {
public:
    QtAudioOutput();
    ~QtAudioOutput() override;
    bool start(int &sampleRate, int &channels) override;
    qint64 bytesFree() const override;
    qint64 write(const char *data, qint64 size) override;
    qint64 playedUSecs() const override;
    void suspend() override;
    void resume() override;
    void stop() override;

private:
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_io = nullptr;
};
