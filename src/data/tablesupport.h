#pragma once
// Helpers shared by the table operations: one case folding for completions, used on the typed
// text here and on the stored text in SQL; LIKE patterns in which typed characters match only
// themselves; and "find or add" steps that stay right when two connections run them at once.
#include <wx/string.h>

class DB;

// The calling thread's connection when it is open, else null.
DB* OpenCurrentDB();

// Upper case of every character (not only ASCII), so "ärger" and "Ärger" fold alike.
wxString FoldCase(const wxString& text);

// True for a name that SQL may carry unquoted: ASCII letters, digits and "_", not starting
// with a digit. Table and column names are checked with it before they are put into a statement.
bool IsPlainIdentifier(const wxString& name);

// The text with "\", "%" and "_" escaped by "\", for LIKE ... ESCAPE '\'.
wxString LikeEscape(const wxString& text);

// Sets "lastused" of the rows of table whose keyColumn equals key (exactly) to the current
// time stamp, or adds one such row. The add is one statement that checks and inserts, so two
// threads touching the same new key leave one row. False when a statement failed. table and
// keyColumn are the caller's constants.
bool TouchLastUsed(DB& db, const char* table, const char* keyColumn, const wxString& key);
