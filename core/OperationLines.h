// The texts with which the make and check operations begin their lines, kept in one
// place because the command-line tool tells listing from problems and records from the
// summary by them.
#pragma once

// Make.
inline constexpr char FolderPrefix[] = "Folder: ";
inline constexpr char FilePrefix[] = "File: ";
// The status after each entry: the count, then this, then the folder being walked.
inline constexpr char StatusFolderMark[] = " files processed.\nWorking in ";

// Check.
inline constexpr char TestingPrefix[] = "Testing MD5 sums in ";
inline constexpr char MatchPrefix[] = "OK: ";
inline constexpr char ErrorPrefix[] = "ERROR: ";
inline constexpr char SummaryStart[] = "Operation complete.";
inline constexpr char AllMatchedText[] = "EVERY FILE APPEARS OK!";

// Both.
inline constexpr char AbortedText[] = "OPERATION ABORTED BY USER.";
