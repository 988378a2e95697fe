/*
 * Shows HTML in a QTextBrowser whose own navigation is switched off, so that clicks are decided in
 * followLink(). showHtml() clears the source and sets a base address, while showFile() sets the
 * source. loadResource() and followLink() resolve relative addresses against the source if there
 * is one, else against the base.
 */
#include "Platform/Gui/HtmlView.h"

#include <QFileInfo>
#include <QTextDocument>

HtmlView::HtmlView(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlView::followLink);
}

void HtmlView::showHtml(const QString &html, const QUrl &baseUrl)
{
    // Without this, source() would still name the last file and relative addresses would resolve
    // against it.
    setSource(QUrl());
    document()->setBaseUrl(baseUrl);
    setHtml(html);
}

bool HtmlView::showFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        setSource(QUrl());
        clear();
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    document()->setBaseUrl(url);
    if (source() == url)
        reload(); // setSource ignores the address already shown
    else
        setSource(url, QTextDocument::HtmlResource);
    return true;
}

void HtmlView::setLinkHandler(const QString &scheme, LinkHandler handler)
{
    m_linkHandlers.insert(scheme.toLower(), std::move(handler));
}

QVariant HtmlView::loadResource(int type, const QUrl &name)
{
    QUrl url = name;
    if (url.isRelative()) {
        const QUrl base = source().isValid() ? source() : document()->baseUrl();
        url = base.resolved(url);
    }
    const QString scheme = url.scheme().toLower();
    // The check uses the resolved address, so a relative name under an http base is refused too.
    if (!scheme.isEmpty() && scheme != QLatin1String("file") && scheme != QLatin1String("qrc"))
        return {};
    return QTextBrowser::loadResource(type, name);
}

void HtmlView::followLink(const QUrl &url)
{
    const QUrl page = source().isValid() ? source() : document()->baseUrl();
    const QUrl target = page.resolved(url);
    // On the page /d/a.html both "#x" and "a.html#x" scroll. A generated page has no source, so
    // there only the bare "#x" form does.
    const bool inPage = (url.isRelative() && url.path().isEmpty() && url.hasFragment())
        || (source().isValid() && target.hasFragment()
            && target.adjusted(QUrl::RemoveFragment) == source().adjusted(QUrl::RemoveFragment));
    if (inPage) {
        scrollToAnchor(target.fragment());
        return;
    }
    const auto handler = m_linkHandlers.constFind(target.scheme().toLower());
    if (handler != m_linkHandlers.constEnd() && *handler)
        (*handler)(target);
}
