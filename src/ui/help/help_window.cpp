/*
 * Shows help topics in a text browser and follows the links between them. Both F1 requests and
 * clicked links end in openTopic, but only showContext also brings the window to the front.
 */
#include "ui/help/help_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cassert>

#include "ui/help/help_context.h"
#include "ui/help/help_topics.h"

namespace vimble::ui {

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
    setWindowTitle(tr("Vimble Help"));
    setModal(false);
    resize(440, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // Topic links are ours ("topic:N"); nothing is fetched from anywhere.
    browser_->setOpenLinks(false);
    // "topic:15" has the scheme "topic" and the path "15". A path that is no number gives 0, the
    // contents; other schemes are ignored.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("topic"))
            openTopic(url.path().toInt());
    });
}

void HelpWindow::showContext(int context) {
    openTopic(context);
    show();
    raise();
    activateWindow();
}

void HelpWindow::openTopic(int context) {
    const HelpTopic* topic = findHelpTopic(context);
    if (topic == nullptr)
        topic = findHelpTopic(kHelpContents);
    assert(topic != nullptr);
    // Takes the number of the topic found, not the one asked for: after a request for 3 it is 0.
    shown_ = topic->context;
    // Both texts go in with one arg() call, so a "%" sequence in a title or body is not taken for
    // a placeholder.
    browser_->setHtml(QStringLiteral("<h3>%1</h3>%2")
                          .arg(QString::fromUtf8(topic->title), QString::fromUtf8(topic->body)));
}

}  // namespace vimble::ui
