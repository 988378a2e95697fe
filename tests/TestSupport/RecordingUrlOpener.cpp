/*
 * Replaces the opener in Desktop for the object's lifetime, notes each address and reports success
 * before the opener returns.
 */
#include "RecordingUrlOpener.h"

#include "Platform/Desktop/Desktop.h"

RecordingUrlOpener::RecordingUrlOpener()
{
    Desktop::setOpener([this](const QUrl &url, const Desktop::Outcome &done) {
        opened.append(url);
        done(Status::success());
    });
}

RecordingUrlOpener::~RecordingUrlOpener()
{
    Desktop::setOpener({});
}
