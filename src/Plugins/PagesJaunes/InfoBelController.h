#pragma once

#include "Plugins/PagesJaunes/DirectoryEngine.h"

// The InfoBel engines: a session code, then HTML result pages of 5 records. The four of them
// differ only in what InfoBelVariant holds.
struct InfoBelVariant
{
    const char *logName;     // the class named in the "malformed URL !" line
    QString paths;           // "/france/wp/"
    bool sessionPageFirst;   // asks "<paths>search/" before the retry address
    bool acceptLegal;        // queries start with "AcceptLegal=on&"
    bool yellowPages;        // companies, asked by organisation and job title
    bool doubledLanguageSeparator; // "&&qsellang=FR"
    QString countryCode;     // "fr"
    QString countryName;     // "France"
    QString countryError;    // "Currently, this module only works for France"
};

class InfoBelController : public DirectoryEngine
{
    Q_OBJECT

protected:
    explicit InfoBelController(const InfoBelVariant &variant);

    void search() override;

private:
    // The session code of this search, or none once the search has ended with an error.
    std::optional<QString> firstRequest(const std::optional<QUrl> &service);
    // The records of one result page.
    QList<QCKPersonPtr> extractInfosFromHTMLCode(const QString &html);
    QString legalPrefix() const;

    const InfoBelVariant m_variant;
};
