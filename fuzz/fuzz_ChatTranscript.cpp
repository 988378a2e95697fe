// Chat transcripts are read from the user's folders, written by other programs: any bytes
// must give a transcript (perhaps empty), never a crash, and its dates must be in order.
#include "Kits/QuillComKit/QCMKChatLogReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QCMKChatLogReader::Transcript transcript = QCMKChatLogReader::readTranscript(bytes);
    if (transcript.first.isValid() != transcript.last.isValid()
        || (transcript.first.isValid() && transcript.last < transcript.first)) {
        std::fprintf(stderr, "a transcript whose dates are not in order\n");
        std::abort();
    }
    return 0;
}
