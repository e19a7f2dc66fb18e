// The beginnings of the lines that the make and check operations show, by which the
// console tells listing from problems and records from the summary.
#pragma once

// Make.
inline constexpr char FolderPrefix[] = "Folder: ";
inline constexpr char FilePrefix[] = "File: ";
// The status after each entry ends with the folder being walked.
inline constexpr char StatusFolderMark[] = "\nWorking in ";

// Check.
inline constexpr char TestingPrefix[] = "Testing MD5 sums in ";
inline constexpr char MatchPrefix[] = "OK: ";
inline constexpr char ErrorPrefix[] = "ERROR: ";
inline constexpr char SummaryStart[] = "Operation complete.";
inline constexpr char AllMatchedText[] = "EVERY FILE APPEARS OK!";

// Both.
inline constexpr char AbortedText[] = "OPERATION ABORTED BY USER.";
