#include "app/FailureMessage.h"

#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "settings/FileNameText.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>

#include <new>
#include <optional>

namespace karvo {

namespace {

struct Words {
    Q_DECLARE_TR_FUNCTIONS(karvo::FailureMessage)
};

QString Readable(const std::string& bytes)
{
    return QString::fromStdU16String(ReadableText(bytes));
}

// A file as the engine's messages name it: in full.
QString Name(const std::string& path)
{
    return Readable(MessageFileName(path));
}

QString Reason(int error)
{
    return Readable(SysErrorMessage(error));
}

// The failures that say what they are about; nothing for those that only have a text.
std::optional<QString> Worded(const Exception& failure)
{
    const FailureDetail* detail = failure.Detail();
    if (detail == nullptr)
        return std::nullopt;
    const FailureDetail& d = *detail;
    if (dynamic_cast<const EFOpenError*>(&failure) != nullptr)
        //: %1: the file's full name; %2: the system's reason (strerror)
        return Words::tr("ファイル %1 は開けません。 %2 ").arg(Name(d.path), Reason(d.error));
    if (dynamic_cast<const EFCreateError*>(&failure) != nullptr)
        //: %1: the file's full name; %2: the system's reason (strerror)
        return Words::tr("ファイル \"%1\" を作成できません。%2").arg(Name(d.path), Reason(d.error));
    if (dynamic_cast<const EWriteError*>(&failure) != nullptr) {
        if (d.backup.empty())
            //: %1: the file's full name; %2: the system's reason (strerror)
            return Words::tr("ストリームへの書き込みエラー \"%1\"。%2").arg(Name(d.path), Reason(d.error));
        //: %1: the file's full name; %2: why writing it failed; %3: why its old content could not be
        //: put back; %4: the backup that holds the old content
        return Words::tr("ストリームへの書き込みエラー \"%1\"。%2。ファイル \"%1\" を元に戻せません。%3。"
                         "不完全かもしれません。元の内容は \"%4\" にあります")
            .arg(Name(d.path), Reason(d.error), Reason(d.restoreError), Name(d.backup));
    }
    if (dynamic_cast<const EEncodingError*>(&failure) != nullptr)
        return Words::tr("コード ページが無効です");
    if (dynamic_cast<const EStringListError*>(&failure) != nullptr) {
        if (d.index.has_value())
            return Words::tr("リストのインデックスが範囲を超えています (%1)").arg(*d.index);
        return Words::tr("文字列リストに重複した文字列は追加できません");
    }
    if (dynamic_cast<const EIniFileException*>(&failure) != nullptr)
        //: %1: the settings file's full name
        return Words::tr("%1 に書き込めません").arg(Readable(ExpandFileName(d.path)));
    return std::nullopt;
}

} // namespace

QString FailureMessage(const std::exception& failure)
{
    if (const auto* own = dynamic_cast<const Exception*>(&failure)) {
        if (std::optional<QString> text = Worded(*own))
            return *text;
        if (dynamic_cast<const ELossError*>(own) != nullptr)
            return Words::tr("文字が失われるため出力しませんでした");
        if (dynamic_cast<const EOutOfMemory*>(own) != nullptr)
            return Words::tr("メモリが足りません");
        if (dynamic_cast<const Cancelled*>(own) != nullptr)
            return Words::tr("変換を中止しました");
    }
    // The library's own word for it, wherever the window's work runs out of memory.
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
        return Words::tr("メモリが足りません");
    return Readable(failure.what());
}

QString SaveNoticeMessage(const SaveNotice& notice)
{
    if (notice.kind == SaveNotice::Kind::DeadSave)
        //: %1: the file's full name; %2: the backup that holds its old content
        return Words::tr("ファイル \"%1\" の保存が途中で終わっています。元の内容は \"%2\" にあります")
            .arg(Name(notice.target), Name(notice.backup));
    //: %1: the file's full name; %2: why its old content could not be put back; %3: the backup that
    //: holds the old content
    return Words::tr("ファイル \"%1\" を元に戻せません。%2。不完全かもしれません。元の内容は \"%3\" にあります")
        .arg(Name(notice.target), Reason(notice.error), Name(notice.backup));
}

QString SettingsNotice(const SettingsFileChoice& choice)
{
    if (choice.leftAlone.empty())
        return QString::fromStdString(choice.notice);
    //: %1: the settings file beside the program, left alone; %2: the user's own settings file
    return Words::tr("\"%1\" は設定ファイルとして使えません。設定は \"%2\" に保存します")
        .arg(QString::fromStdString(choice.leftAlone), QString::fromStdString(choice.path));
}

} // namespace karvo
