#pragma once
#include <QString>

// A converting scenario: 24 fields named after the XML tags of its file, in file order.
struct Scenario {
    QString Prefix = QStringLiteral("[file_name].[convert_extension]");
    QString ConvertTo = QStringLiteral("AVI - Audio-Video Interleave");
    QString VideoCodec = QStringLiteral("As Default");
    QString VideoResolution = QStringLiteral("As Default");
    QString ManualRes = QStringLiteral("1");
    QString ManualResX = QStringLiteral("-1");
    QString ManualResY = QStringLiteral("-1");
    QString VideoRate = QStringLiteral("As Default");
    QString VideoAspect = QStringLiteral("As Default");
    QString VideoFPS = QStringLiteral("As Default");
    QString VideoBitrate = QStringLiteral("-1");
    QString VideoMinRate = QStringLiteral("-1");
    QString VideoMaxRate = QStringLiteral("-1");
    QString VideoBufferSize = QStringLiteral("-1");
    QString VideoQMin = QStringLiteral("-1");
    QString VideoQMax = QStringLiteral("-1");
    QString VideoFPSx = QStringLiteral("-1");
    QString AudioCodec = QStringLiteral("As Default");
    QString AudioRate = QStringLiteral("As Default");
    QString AudioBitrate = QStringLiteral("-1");
    QString AudioSample = QStringLiteral("As Default");
    QString txtAudioSample = QStringLiteral("-1");
    QString AudioChannels = QStringLiteral("As Default");
    QString AudioProfile = QStringLiteral("As Default");

    bool operator==(const Scenario &) const = default;
};
