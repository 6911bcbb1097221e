#pragma once
// What this machine's DOS answers when a service fails: the error code in AX with the carry
// flag set, and, for service 59h (get extended error, as DOS 3 and later have it), the code of
// the last call that failed with its class, suggested action and locus. The codes DOS has are
// DOS's own; a few things a host folder can hold and a DOS disk cannot (a symbolic link, a
// FIFO, a socket, a device node standing where a file should be) have codes of this machine's
// own, from 0xF0 up, which no DOS version uses.
//
// Service 3Dh answers with the codes a DOS 2 program knows (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied); only service 59h tells the codes from 0xF0.
#include <cstdint>

namespace quavel::platform::dos_error {

// DOS's codes.
constexpr uint16_t kNone = 0x00;  // 59h before any call has failed
constexpr uint16_t kInvalidFunction = 0x01;
constexpr uint16_t kFileNotFound = 0x02;
constexpr uint16_t kPathNotFound = 0x03;  // the data folder itself is not there
constexpr uint16_t kTooManyFiles = 0x04;
constexpr uint16_t kAccessDenied = 0x05;  // what DOS gives for a folder opened as a file
constexpr uint16_t kInvalidHandle = 0x06;
constexpr uint16_t kMcbDestroyed = 0x07;
constexpr uint16_t kNoMemory = 0x08;
constexpr uint16_t kInvalidBlock = 0x09;
constexpr uint16_t kReadFault = 0x1E;
constexpr uint16_t kGeneralFailure = 0x1F;  // the host refused for a reason DOS has no code for

// This machine's own: what stood where a file was asked for. Service 3Dh answers each of
// these with kAccessDenied: the name is there, but is not a file the program may read.
constexpr uint16_t kLinkNotFollowed = 0xF0;  // a symbolic link (to anywhere, or nowhere)
constexpr uint16_t kFifo = 0xF1;             // a named pipe: never opened for waiting on
constexpr uint16_t kSocket = 0xF2;
constexpr uint16_t kDevice = 0xF3;          // a character or block device node
constexpr uint16_t kHostPermission = 0xF4;  // a file the host does not let this user read

// Error classes (BH).
constexpr uint8_t kClassOutOfResource = 0x01;
constexpr uint8_t kClassAuthorization = 0x03;
constexpr uint8_t kClassInternal = 0x04;
constexpr uint8_t kClassHardware = 0x05;
constexpr uint8_t kClassApplication = 0x07;
constexpr uint8_t kClassNotFound = 0x08;
constexpr uint8_t kClassBadFormat = 0x09;
// Suggested actions (BL).
constexpr uint8_t kActionRetry = 0x01;
constexpr uint8_t kActionPromptUser = 0x03;
constexpr uint8_t kActionAbort = 0x04;
constexpr uint8_t kActionAbortNow = 0x05;
// Loci (CH).
constexpr uint8_t kLocusUnknown = 0x01;
constexpr uint8_t kLocusDisk = 0x02;
constexpr uint8_t kLocusMemory = 0x05;

// The environment variable in which the machine hands the program its data folder, as the
// user named it to the front end (a host path, or what a web page calls its folder), for
// messages: at most kMaxDataFolder characters, a longer one keeping its end after "...".
constexpr const char* kDataFolderVariable = "QUAVEL_DATA";
constexpr unsigned kMaxDataFolder = 120;

}  // namespace quavel::platform::dos_error
