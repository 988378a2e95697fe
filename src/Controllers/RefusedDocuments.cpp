/*
 * Collects refused paths in a static list and reports them in one alert. The first path added to
 * an empty list starts a zero timer; paths added before it fires join the same list, which tell
 * then takes and empties. The texts depend only on the paths given, with one wording for a single
 * document and another for several.
 */
#include "Controllers/RefusedDocuments.h"

#include "Platform/Gui/Alert.h"
#include "Platform/Strings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

QStringList &pending()
{
    static QStringList paths;
    return paths;
}

QString shortName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (name.size() <= RefusedDocuments::MaxNameLength)
        return name;
    // The middle is cut so that the start and the extension stay visible. With a limit of 60, half
    // is 29: 29 characters, the ellipsis and the last 30 make exactly 60.
    const qsizetype half = (RefusedDocuments::MaxNameLength - 1) / 2;
    return name.left(half) + QChar(0x2026) + name.right(RefusedDocuments::MaxNameLength - 1 - half);
}

void tell()
{
    // The list is emptied before the alert begins, so a path added from then on finds it empty and
    // starts a new timer.
    const QStringList paths = std::exchange(pending(), {});
    if (paths.isEmpty())
        return;
    Alert alert;
    alert.title = RefusedDocuments::title(paths);
    alert.message = RefusedDocuments::message(paths);
    alert.begin(nullptr);
}

} // namespace

void RefusedDocuments::add(const QString &path)
{
    if (pending().isEmpty())
        QTimer::singleShot(0, QCoreApplication::instance(), tell);
    pending().append(path);
}

QString RefusedDocuments::title(const QStringList &paths)
{
    if (paths.size() == 1)
        return Strings::format(Strings::localized("CW7Strings", QStringLiteral("The document \"%@\" could not be opened.")),
                               shortName(paths.first()));
    return Strings::format(Strings::localized("CW7Strings", QStringLiteral("%d documents could not be opened.")), int(paths.size()));
}

QString RefusedDocuments::message(const QStringList &paths)
{
    if (paths.size() == 1)
        return Strings::localized("CW7Strings", QStringLiteral("Cardwell cannot open files of this type."));
    QStringList lines;
    // With 12 paths, 10 names are listed and the line after them says "and 2 more"; with 10 or
    // fewer that line is left out.
    for (const QString &path : paths.first(qMin<qsizetype>(paths.size(), MaxNamesShown)))
        lines.append(shortName(path));
    if (paths.size() > MaxNamesShown)
        lines.append(Strings::format(Strings::localized("CW7Strings", QStringLiteral("and %d more")), int(paths.size() - MaxNamesShown)));
    lines.append(QString());
    lines.append(Strings::localized("CW7Strings", QStringLiteral("Cardwell cannot open files of these types.")));
    return lines.join(u'\n');
}
