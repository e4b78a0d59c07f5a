/*
 * Draws the top bar, with the brand and version on the left and the update state on the right. The
 * right side is a row filled from the right edge inward. ui_update_button picks one look per
 * update status and pushes CheckForUpdates or InstallUpdate when its button is clicked.
 */
#include <string>

#include "ui/ui_panels.h"
#include "updater/app_version.h"

namespace brindova::ui {
namespace {

constexpr Color BRAND_TEXT = 0xE1E6F0;
constexpr Color CHECKING_TEXT = 0x919BAA;
constexpr Color UP_TO_DATE_TEXT = 0x82BE8C;
constexpr Color INSTALL_FILL = 0x2E7D32;
constexpr Color NEW_VERSION_TEXT = 0x81C784;
constexpr Color UPDATING_TEXT = 0xFFD54F;
constexpr Color FAILURE_TEXT = 0xEF9A9A;
constexpr float BAR_MARGIN = 8.0f;

}  // namespace

// The clip keeps labels from drawing past the bar.
void ui_brand_bar_layout(UiRun& run, const LogicalRect& rect) {
    const ClipScope clip(rect);
    Row row(rect);
    ui_brand_bar(run, row);
}

void ui_brand_bar(UiRun& run, Row& row) {
    row.add_space(BAR_MARGIN);
    std::string brand = "Brindova v";
    brand += APP_VERSION;
    label(run, row, brand, FontSize::Body12, BRAND_TEXT);
    // The rest of the row fills from the right, so the margin placed first sits at the right edge.
    Row right = row.rest_right_to_left();
    ui_brand_bar_right(run, right);
}

void ui_brand_bar_right(UiRun& run, Row& row) {
    row.add_space(BAR_MARGIN);
    ui_update_button(run, row, run.input.update_status, false);
}

// In compact mode only the install button and the updating label remain; Checking, UpToDate and
// Failed draw nothing, and any other status draws nothing in either mode.
void ui_update_button(UiRun& run, Row& row, const UpdateStatus& status, bool compact) {
    if (std::holds_alternative<update_status::Checking>(status)) {
        if (!compact) label(run, row, "Verificando atualização...", FontSize::Small11, CHECKING_TEXT);
    } else if (std::holds_alternative<update_status::UpToDate>(status)) {
        if (compact) return;
        ButtonLook look;
        look.font = FontSize::Small11;
        look.text = UP_TO_DATE_TEXT;
        if (button(run, row, "Atualizado", look, "Clique para verificar atualizações novamente",
                   "update_check")) {
            run.push(UiActionKind::CheckForUpdates);
        }
    } else if (const auto* available = std::get_if<update_status::Available>(&status)) {
        // ImGui has no bold face; the strong style shows as the same colour.
        ButtonLook look;
        look.font = FontSize::Small11;
        look.text = WHITE;
        look.fill = INSTALL_FILL;
        const std::string& version = available->release.version;
        if (button(run, row, "Atualizar v" + version, look,
                   "Baixar e instalar nova versão automaticamente", "update_install")) {
            run.push(UiActionKind::InstallUpdate);
        }
        if (!compact) {
            label(run, row, "Nova versão v" + version + " disponível!", FontSize::Small11,
                  NEW_VERSION_TEXT);
        }
    } else if (const auto* updating = std::get_if<update_status::Updating>(&status)) {
        label(run, row, "Atualizando v" + updating->version + "...", FontSize::Small11, UPDATING_TEXT);
    } else if (const auto* failed = std::get_if<update_status::Failed>(&status)) {
        if (compact) return;
        ButtonLook look;
        look.font = FontSize::Small11;
        look.text = FAILURE_TEXT;
        // The failure message becomes hover text on both the button and the label.
        if (button(run, row, "Verificar", look, failed->message, "update_retry")) {
            run.push(UiActionKind::CheckForUpdates);
        }
        label(run, row, "Falha ao verificar", FontSize::Small11, FAILURE_TEXT, failed->message);
    }
}

}  // namespace brindova::ui
