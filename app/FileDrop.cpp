/*
 * Puts a dropped local file's path into a combo box by way of event filters. The same test,
 * DroppedLocalFile, judges the drag and the final drop, so the pointer's feedback agrees with what
 * a drop does. Each drag or drop ends in one of three ways: taken, refused but consumed, or left
 * to the widget.
 */
#include "app/FileDrop.h"

#include "app/ComboBox.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace karvo {

namespace {

class FileDropFilter : public QObject {
public:
    // Owned by the watched widget and destroyed with it; the field is only borrowed and must
    // outlive the filter's use.
    FileDropFilter(QObject* parent, ComboBox* field) : QObject(parent), field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (DroppedLocalFile(drag->mimeData())) {
                // Forced to a copy, so a source that proposed a move has no reason to delete its
                // file.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
            if (drag->mimeData()->hasUrls()) {
                // Returning true although refused keeps the widget's own handler from taking the
                // URL as text.
                drag->ignore();
                return true;
            }
            return false; // plain text goes where the widget itself puts it
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (const std::optional<QString> path = DroppedLocalFile(drop->mimeData())) {
                field_->setEditText(*path);
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                return true;
            }
            if (drop->mimeData()->hasUrls()) {
                drop->ignore();
                return true;
            }
            return false;
        }
        default: return QObject::eventFilter(watched, event);
        }
    }

private:
    ComboBox* field_;
};

void Watch(QWidget* widget, ComboBox* field)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(new FileDropFilter(widget, field));
}

} // namespace

std::optional<QString> DroppedLocalFile(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    // A file: URL naming another machine is not a file here.
    if (urls.isEmpty() || !urls.first().isLocalFile() ||
        !(urls.first().host().isEmpty() || urls.first().host() == QStringLiteral("localhost")))
        return std::nullopt;
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void AcceptFileDrops(QWidget* area, ComboBox* field)
{
    Watch(area, field);
    // The line edit lies over the box and receives drags itself, so it needs its own filter.
    if (area == field && field->lineEdit() != nullptr)
        Watch(field->lineEdit(), field);
}

} // namespace karvo
