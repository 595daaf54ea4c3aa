#pragma once

class CameraDevice;
class QWidget;

// The camera window's Format, Source, Compression and Audio Format dialogs. Each
// changes the camera's settings for the next capture when the user presses OK; a
// new picture format takes effect by reconnecting, which the caller does.
// Returns true when the picture format changed.
bool ShowFormatDialog(CameraDevice &camera, QWidget *owner);
void ShowSourceDialog(CameraDevice &camera, QWidget *owner);
void ShowCompressionDialog(CameraDevice &camera, QWidget *owner);
void ShowAudioFormatDialog(CameraDevice &camera, QWidget *owner);
