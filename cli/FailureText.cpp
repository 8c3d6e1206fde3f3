#include "cli/FailureText.h"

#include "cli/Words.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"

#include <cerrno>
#include <new>

namespace karvo::cli {

namespace {

// The system's reason, in the user's language.
std::string Reason(int error)
{
    return SysErrorMessage(error);
}

std::string FileFailure(const Exception& failure, const FailureDetail& d)
{
    const char* path = d.path.c_str();
    if (dynamic_cast<const EFOpenError*>(&failure) != nullptr)
        // TRANSLATORS: %s: the file as the user named it; %s: the system's reason (strerror)
        return Printf(_("%s: cannot open: %s"), path, Reason(d.error).c_str());
    if (dynamic_cast<const EFCreateError*>(&failure) != nullptr)
        // TRANSLATORS: %s: the file as the user named it; %s: the system's reason (strerror)
        return Printf(_("%s: cannot create: %s"), path, Reason(d.error).c_str());
    if (dynamic_cast<const EWriteError*>(&failure) != nullptr) {
        if (d.backup.empty())
            // TRANSLATORS: %s: the file as the user named it; %s: the system's reason (strerror)
            return Printf(_("%s: cannot write: %s"), path, Reason(d.error).c_str());
        // TRANSLATORS: %s: the file; %s: why writing it failed; %s: why its old content could not be put
        // back; %s: the backup that holds the old content (a translation takes them as %1$s to %4$s)
        return Printf(_("%s: cannot write: %s; it could not be put back as it was (%s) and may be "
                        "incomplete; its old content is in \"%s\""),
                      path, Reason(d.error).c_str(), Reason(d.restoreError).c_str(), d.backup.c_str());
    }
    return {};
}

} // namespace

std::string FailureText(const std::exception& failure)
{
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
        return _("not enough memory");
    const auto* own = dynamic_cast<const Exception*>(&failure);
    if (own == nullptr)
        return failure.what();
    if (const FailureDetail* detail = own->Detail()) {
        if (std::string text = FileFailure(*own, *detail); !text.empty())
            return text;
        if (dynamic_cast<const EStringListError*>(own) != nullptr) {
            if (detail->index.has_value())
                return Printf(_("list index out of bounds (%d)"), *detail->index);
            return _("a string list cannot take the same string twice");
        }
    }
    if (dynamic_cast<const EEncodingError*>(own) != nullptr)
        return _("invalid code page");
    if (dynamic_cast<const EOutOfMemory*>(own) != nullptr)
        return _("not enough memory");
    if (dynamic_cast<const ELossError*>(own) != nullptr)
        return _("nothing was written, as characters would have been lost");
    if (dynamic_cast<const Cancelled*>(own) != nullptr)
        return _("the conversion was stopped");
    return failure.what();
}

std::string SaveNoticeWords(const SaveNotice& notice)
{
    // Both in full: a notice says where things are, for the user to go and look.
    const std::string target = MessageFileName(notice.target);
    const std::string backup = MessageFileName(notice.backup);
    if (notice.kind == SaveNotice::Kind::DeadSave)
        // TRANSLATORS: %s: the file as the user named it; %s: the backup that holds its old content
        return Printf(_("%s: an earlier save of it was cut short; its old content is in \"%s\""), target.c_str(),
                      backup.c_str());
    // TRANSLATORS: %s: the file; %s: why it could not be put back (strerror); %s: the backup that holds
    // its old content
    return Printf(_("%s: it could not be put back as it was (%s) and may be incomplete; its old content is in \"%s\""),
                  target.c_str(), Reason(notice.error).c_str(), backup.c_str());
}

std::string MissingText(const std::string& path, bool directory)
{
    return path + ": " + SysErrorMessage(directory ? EISDIR : ENOENT);
}

} // namespace karvo::cli
