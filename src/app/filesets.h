#pragma once
// Copying the program's data files between folders by rule lists: taking over an ini file
// beside the program, migrating an older installation, restoring from the backup folder at
// start-up and backing up at exit. Whole files only; nothing is logged or shown.
//
// A copy is written beside its target under a fresh name and renamed into place after it was
// read back and compared, so the old target stays whole until the new one is complete. A
// source is deleted (move) only after such a verified copy.
#include <cstdint>
#include <functional>

#include <wx/string.h>

struct FileCopyRule
{
    const char* sourceName; // name or wildcard pattern; may hold "#FILENAMEPREFIX#"
    const char* targetName; // may hold "#FILENAMEPREFIX#"
    int64_t sizeThreshold;
};

// Each list ends with a rule whose source name is empty.
extern const FileCopyRule kProgramFolderRules[];
extern const FileCopyRule kOldFolderRules[];
extern const FileCopyRule kBackupRules[];

// Copies source to target; true only when the target now holds the source's bytes.
using FileCopier = std::function<bool(const wxString& source, const wxString& target)>;

// The file-set copy. prefix replaces "#FILENAMEPREFIX#" (the variant's executable name).
// A file is copied only when the source is larger than the rule's threshold, and then when
// the target is missing or below the threshold, or (timeTest) the source is newer than the
// target. A source below the threshold never replaces anything, so an emptied file cannot
// spoil its good copy. move deletes each source whose copy was verified. Nothing happens
// when the source folder is missing or is the target folder (also under another spelling).
// The target folder is created private (0700). copier replaces the plain verified copy, for
// files that need their own way (the open database). Returns the number of files copied.
int CopyFileSet(const FileCopyRule* rules, const wxString& sourceDir, const wxString& targetDir, bool timeTest,
                bool move, const wxString& prefix, const FileCopier& copier = nullptr);
// The same without and with the time test, under the busy cursor where there is a display.
bool CopyMissingFiles(const FileCopyRule* rules, const wxString& sourceDir, const wxString& targetDir, bool move,
                      const wxString& prefix);
bool CopyNewerFiles(const FileCopyRule* rules, const wxString& sourceDir, const wxString& targetDir, bool move,
                    const wxString& prefix, const FileCopier& copier = nullptr);

// Removes from folder what an interrupted copy or backup left there: the replacing files of
// the rules' targets (platform::IsReplacingFileOf) and the journals beside them, each as large
// as the file it was to replace. Any other name stays, whatever it looks like: the unmarked
// "<target name>.XXXXXX" of older versions cannot be told from a user's "lumora.db.backup".
// Returns how many were removed.
int RemoveLeftoverCopies(const FileCopyRule* rules, const wxString& folder, const wxString& prefix);

// The plain copy: written beside target, read back and compared, then renamed over it (0600).
bool CopyFileVerified(const wxString& source, const wxString& target);
