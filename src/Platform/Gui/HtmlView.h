#pragma once

#include <QHash>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

// Shows the program's HTML pages: generated text or local files, with their images and style
// sheets read from local files. Nothing is ever fetched from the network and there is no
// script engine. A link never navigates by itself: an in-page "#anchor" scrolls, and a link
// whose scheme has a handler goes to that handler; any other link does nothing.
class HtmlView : public QTextBrowser
{
    Q_OBJECT

public:
    using LinkHandler = std::function<void(const QUrl &url)>;

    explicit HtmlView(QWidget *parent = nullptr);

    // A generated page. Relative addresses resolve against `baseUrl`, a local folder given with
    // its trailing "/" (QUrl::fromLocalFile(folder + "/")).
    void showHtml(const QString &html, const QUrl &baseUrl = {});

    // A local HTML file, read again even when it is already shown (pages are rewritten in
    // place). False, with the view emptied, when the file cannot be read.
    bool showFile(const QString &path);

    // `scheme` is compared without regard to case ("contact", "http").
    void setLinkHandler(const QString &scheme, LinkHandler handler);

    // Local files and Qt resources only.
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void followLink(const QUrl &url);

    QHash<QString, LinkHandler> m_linkHandlers;
};
