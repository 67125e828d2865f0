#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/PObject.h"

// Optical drives: the machine's drives in a fixed order, the folder where
// the desktop presents the audio disc in a drive, and MMC commands sent to
// the drive. The system's drives come from udev (block devices with
// ID_CDROM) and take their commands through SG_IO on the device node; a
// memory source stands in for them in tests.

// How a command ended at the transport.
enum class PSCSIServiceResponse : int {
    TaskComplete = 0,  // the drive answered; its status says how
    DeliveryFailure = 1, // the command never reached the drive, or the drive vanished
};

// SCSI status bytes.
constexpr uint8_t kPSCSIStatusGood = 0x00;
constexpr uint8_t kPSCSIStatusCheckCondition = 0x02;
constexpr size_t kPSCSISenseSize = 32;

struct PSCSICommandResult {
    PSCSIServiceResponse response = PSCSIServiceResponse::DeliveryFailure;
    uint8_t status = 0;
    // Fixed-format sense data after CHECK CONDITION: key at byte 2 (low
    // nibble), additional sense code at byte 12.
    uint8_t sense[kPSCSISenseSize] = {0};
};

enum class PExclusiveAccess : int {
    Granted = 0,
    Busy = 1,   // another user holds the medium
    Failed = 2, // the device cannot be opened at all
};

class POpticalDrive : public PObject {
public:
    virtual const char* GetVendor() const = 0;
    virtual const char* GetProduct() const = 0;
    // The device node's name without "/dev/" ("sr0"); empty without one.
    virtual const char* GetBSDName() const = 0;
    // The folder of the disc's mounted audio volume into size bytes; false
    // and empty when no disc is presented there (or the path does not fit).
    virtual bool GetMountPoint(char* path, size_t size) const = 0;

    // Access for commands: taken before the first command, given up by
    // ReleaseExclusiveAccess.
    virtual PExclusiveAccess ObtainExclusiveAccess() = 0;
    virtual void ReleaseExclusiveAccess() = 0;
    // Asks whoever holds the medium to give it up.
    virtual void AcquireAndReleaseMedia() = 0;
    virtual bool EjectMedia() = 0;

    // Runs one command synchronously; the buffer is read from the device
    // (write false) or sent to it (write true); length 0 moves no data.
    // Only while exclusive access is held.
    virtual PSCSICommandResult Execute(const uint8_t* command, size_t commandLength, uint8_t* buffer, size_t length,
                                       bool write, uint32_t timeoutMs) = 0;
};

class POpticalDriveSource : public PObject {
public:
    // The drives attached now, in the system's order.
    virtual size_t GetDriveCount() = 0;
    // Null past the end.
    virtual PRef<POpticalDrive> CopyDriveAtIndex(size_t index) = 0;
};

// The system's drives.
class PUdevOpticalDriveSource : public POpticalDriveSource {
public:
    size_t GetDriveCount() override;
    PRef<POpticalDrive> CopyDriveAtIndex(size_t index) override;
};

// The folder where the desktop's virtual file system presents the audio
// disc in the drive of that device name ("$XDG_RUNTIME_DIR/gvfs/cdda:host=sr0"),
// whether or not it is there now.
std::string POpticalDriveDesktopVolumePath(const char* bsdName);

// A drive of memory: a table of contents to answer READ TOC with, a number
// of commands answered "becoming ready" first, a busy medium, and a record
// of what it was asked. Any thread.
class PMemoryOpticalDrive : public POpticalDrive {
public:
    PMemoryOpticalDrive(const char* vendor, const char* product, const char* bsdName);

    const char* GetVendor() const override { return m_vendor.c_str(); }
    const char* GetProduct() const override { return m_product.c_str(); }
    const char* GetBSDName() const override { return m_bsdName.c_str(); }
    bool GetMountPoint(char* path, size_t size) const override;
    PExclusiveAccess ObtainExclusiveAccess() override;
    void ReleaseExclusiveAccess() override;
    void AcquireAndReleaseMedia() override;
    bool EjectMedia() override;
    PSCSICommandResult Execute(const uint8_t* command, size_t commandLength, uint8_t* buffer, size_t length,
                               bool write, uint32_t timeoutMs) override;

    void SetMountPoint(const char* path);
    // The whole READ TOC answer (format 0, LBA) that the drive gives; cut
    // to the allocation length of the command.
    void SetTOCResponse(const std::vector<uint8_t>& bytes);
    // Builds that answer from track starts, their control bytes and the
    // lead-out start.
    void SetTOC(const std::vector<int32_t>& starts, const std::vector<uint8_t>& controls, int32_t leadOut);
    // The next count commands end in CHECK CONDITION, not ready, becoming
    // ready (sense 2/04).
    void SetNotReadyCommands(int count);
    // Exclusive access is refused as busy count times.
    void SetBusyCount(int count);
    // The device cannot be opened.
    void SetUnavailable(bool on);

    struct Call {
        std::vector<uint8_t> command;
        uint32_t timeoutMs;
        size_t length;
    };
    std::vector<Call> GetCalls() const;
    int GetExclusiveCount() const;
    int GetReleaseCount() const;
    int GetMediaReleaseCount() const;
    int GetEjectCount() const;
    bool HoldsExclusiveAccess() const;

private:
    std::string m_vendor, m_product, m_bsdName;
    mutable std::mutex m_lock;
    std::string m_mountPoint;
    std::vector<uint8_t> m_toc;
    int m_notReady = 0;
    int m_busy = 0;
    bool m_unavailable = false;
    bool m_exclusive = false;
    int m_exclusiveCount = 0, m_releaseCount = 0, m_mediaReleaseCount = 0, m_ejectCount = 0;
    std::vector<Call> m_calls;
};

class PMemoryOpticalDriveSource : public POpticalDriveSource {
public:
    size_t GetDriveCount() override;
    PRef<POpticalDrive> CopyDriveAtIndex(size_t index) override;
    void AddDrive(POpticalDrive* drive);
    void RemoveAll();

private:
    std::mutex m_lock;
    std::vector<PRef<POpticalDrive>> m_drives;
};

// The source the library asks: the installed one, or else the system's.
POpticalDriveSource& POpticalDriveSourceGetCurrent();
// Installs a source (retained) and returns the one installed before (one
// reference for the caller, null for none); null brings back the system's.
POpticalDriveSource* POpticalDriveSourceInstall(POpticalDriveSource* source);

class POpticalDriveSourceInstallation {
public:
    explicit POpticalDriveSourceInstallation(POpticalDriveSource* source)
        : m_previous(POpticalDriveSourceInstall(source))
    {
    }
    POpticalDriveSourceInstallation(const POpticalDriveSourceInstallation&) = delete;
    POpticalDriveSourceInstallation& operator=(const POpticalDriveSourceInstallation&) = delete;
    ~POpticalDriveSourceInstallation()
    {
        POpticalDriveSource* replaced = POpticalDriveSourceInstall(m_previous);
        if (replaced)
            replaced->Release();
        if (m_previous)
            m_previous->Release();
    }

private:
    POpticalDriveSource* m_previous;
};
