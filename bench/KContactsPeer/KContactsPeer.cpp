/*
 * Hides the KContacts list behind an untyped pointer, which the caller takes from the read, passes
 * to the write and finally frees.
 */
#include "KContactsPeer.h"

#include <KContacts/Addressee>
#include <KContacts/VCardConverter>

void *kcontactsPeerRead(const char *data, std::size_t size, std::size_t *count)
{
    // On the heap because it outlives this call: the caller owns it until kcontactsPeerFree().
    auto *read = new KContacts::Addressee::List(KContacts::VCardConverter().parseVCards(QByteArray(data, int(size))));
    *count = std::size_t(read->size());
    return read;
}

std::size_t kcontactsPeerWrite(const void *addressees)
{
    const auto &list = *static_cast<const KContacts::Addressee::List *>(addressees);
    return std::size_t(KContacts::VCardConverter().createVCards(list, KContacts::VCardConverter::v3_0).size());
}

void kcontactsPeerFree(void *addressees)
{
    delete static_cast<KContacts::Addressee::List *>(addressees);
}
