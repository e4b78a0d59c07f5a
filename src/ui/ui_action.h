/*
 * Holds the requests the interface returns to its caller: each has a kind, plus a zoom delta, a
 * slot index and text that only some kinds read.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell_types/slot_layout.h"

namespace brindova {

// Explicit values in a 32-bit base keep each kind's number fixed whatever the order of the list.
enum class UiActionKind : std::uint32_t {
    MaximizeSlot = 0,
    ShowGrid = 1,
    ToggleSlotActive = 2,
    ToggleSlotMuted = 3,
    SetSlotColor = 4,
    RenameSlot = 5,
    NavigateSlot = 6,
    ReloadSlot = 7,
    GoBack = 8,
    ZoomStep = 9,
    ResetZoom = 10,
    ToggleAutoZoom = 11,
    ToggleAspectLock = 12,
    ToggleEcoMode = 13,
    CheckForUpdates = 14,
    InstallUpdate = 15,
    SaveCredential = 16,
    DeclineCredential = 17,
    ClearSavedCredentials = 18,
};

struct UiAction {
    UiActionKind kind = UiActionKind::ShowGrid;
    float delta = 0.0f;     // ZoomStep only
    std::size_t slot = 0;   // slot index
    std::string text;       // SetSlotColor, RenameSlot, NavigateSlot

    // Compares all four fields, including ones the kind ignores.
    bool operator==(const UiAction&) const = default;
};

using UiActions = std::vector<UiAction>;

}  // namespace brindova
