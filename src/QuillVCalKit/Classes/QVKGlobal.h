#pragma once

#include <QtCore/qglobal.h>

// QuillVCalKit is built with hidden symbols: only what carries QVK_EXPORT is seen by the program
// and the print-tray plug-in.
#if defined(QUILLVCALKIT_LIBRARY)
#define QVK_EXPORT Q_DECL_EXPORT
#else
#define QVK_EXPORT Q_DECL_IMPORT
#endif
