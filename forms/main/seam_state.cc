/*
 * Adds a describer to the UI test seam that reports four fields of the store's published state.
 * The static initialiser runs once, so repeated calls add no second describer.
 */
#include "forms/main/seam_state.h"

#include "app/launcher_store.h"
#include "forms/main/main_form.h"
#include "ui/control/control.h"
#include "ui/core/test_seam.h"

void RegisterMainFormSeamState() {
  static const bool registered = [] {
    ui::TestSeam::AddDescriber([](ui::Control* control, ui::SeamFields* fields) {
      // A null control, a control of another window and any control below the root all end here
      // without fields.
      auto* form = dynamic_cast<MainForm*>(control ? control->GetWindow() : nullptr);
      if (!form || form->GetRoot() != control)
        return;
      // The copy thread 1 publishes, never a state object it may replace.
      const PublishedStateInfo state = form->store()->GetStateSnapshot();
      fields->Add("stateType", state.currentType);
      fields->Add("statePhase", state.currentPhase);
      fields->AddBool("preDownload", state.preDownloadExists);
      fields->Add("preDownloadStep", state.preDownloadStep);
    });
    return true;
  }();
  (void)registered;
}
