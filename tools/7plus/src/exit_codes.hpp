#pragma once
// Exit codes; the numbers are the ones callers of 7PLUS programs know.
namespace sevenplus {
constexpr int kExitOk = 0;
constexpr int kExitWrite = 1;  // write error, bad option value
constexpr int kExitUsage = 1;
constexpr int kExitNotFound = 2;
constexpr int kExitNotSevenPlus = 3;    // no 7PLUS header in the file named
constexpr int kExitNotFirstPart = 4;    // the file does not begin with part 1
constexpr int kExitInvalidReport = 7;   // an error report to join is not one
constexpr int kExitTooManyParts = 8;
constexpr int kExitDecodeIncomplete = 11;
constexpr int kExitReportsDiffer = 13;  // error reports of different files
constexpr int kExitFileSize = 15;       // the original's size differs from the report
constexpr int kExitCorrectionIncomplete = 16;
constexpr int kExitTimestamp = 18;
constexpr int kExitZeroLength = 20;
}  // namespace sevenplus
