/*
 * Turns a file dropped on a widget into the text of a file field. AcceptFileDrops puts an event
 * filter on the area, which sees drag events before the widget does. The filter asks
 * DroppedLocalFile for a path at each step and writes the field only on the drop itself.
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
    // The watched widget is the parent and so deletes the filter; the field is only pointed at and
    // must live as long as drops can arrive.
    FileDropFilter(QObject* parent, ComboBox* field) : QObject(parent), field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (DroppedLocalFile(drag->mimeData())) {
                // Copy, whatever the source proposed: after a move it might delete its file.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
            if (drag->mimeData()->hasUrls()) {
                drag->ignore();
                return true;
            }
            return false; // plain text goes where the widget itself puts it
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (const std::optional<std::string> path = DroppedLocalFile(drop->mimeData())) {
                field_->SetFileName(*path);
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

std::optional<std::string> DroppedLocalFile(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasUrls())
        return std::nullopt;
    // The list as it came, not QMimeData::urls(): that one goes through text, which cannot hold
    // every name.
    QUrl first;
    for (const QByteArray& line : mime->data(QStringLiteral("text/uri-list")).split('\n')) {
        const QByteArray uri = line.trimmed();
        if (!uri.isEmpty() && !uri.startsWith('#')) {
            first = QUrl::fromEncoded(uri);
            break;
        }
    }
    // A file: URL naming another machine is not a file here.
    if (!first.isLocalFile() || !(first.host().isEmpty() || first.host() == QStringLiteral("localhost")))
        return std::nullopt;
    // Fully encoded, the path is plain ASCII, so toLatin1 loses nothing; %82%A0 then becomes the
    // two bytes 82 A0 without passing through Unicode.
    const std::string path = QByteArray::fromPercentEncoding(first.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (path.empty())
        return std::nullopt;
    return path;
}

void AcceptFileDrops(QWidget* area, ComboBox* field)
{
    Watch(area, field);
    // The line edit covers the text part and gets drag events first, so it needs its own filter; a
    // combo box that is not editable has none.
    if (area == field && field->lineEdit() != nullptr)
        Watch(field->lineEdit(), field);
}

} // namespace karvo
