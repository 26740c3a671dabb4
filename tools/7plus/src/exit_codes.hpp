#pragma once
// Exit codes; the numbers are the ones callers of 7PLUS programs know.
namespace sevenplus {
constexpr int kExitOk = 0;
constexpr int kExitWrite = 1;  // write error, bad option value
constexpr int kExitUsage = 1;
constexpr int kExitNotFound = 2;
constexpr int kExitTooManyParts = 8;
constexpr int kExitDecodeIncomplete = 11;
constexpr int kExitCorrectionIncomplete = 16;
constexpr int kExitTimestamp = 18;
constexpr int kExitZeroLength = 20;
}  // namespace sevenplus
