#pragma once

// KContacts, the vCard library of KDE, as the peer of the vCard benchmarks. It is built on Qt 5:
// its library is opened with a scope of its own (RTLD_DEEPBIND), since the Qt 6 inline code of the
// program would otherwise stand in for Qt 5's, and it speaks plain C here.

#include <cstddef>

extern "C" {
// The persons of vCard data (UTF-8) as KContacts reads them; `count` is how many.
void *kcontactsPeerRead(const char *data, std::size_t size, std::size_t *count);
// The persons written as vCard 3.0: the size of the bytes.
std::size_t kcontactsPeerWrite(const void *addressees);
void kcontactsPeerFree(void *addressees);
}
