#pragma once
// The part of a modal dialog that loads, validates and stores its values,
// kept apart from the window that shows it.
#include "ui/dialog_template.h"

class DialogControls;

class DialogLogic {
 public:
  virtual ~DialogLogic() = default;
  virtual const DialogTemplate& Template() const = 0;
  // The dialog's initialisation: load the members and show them.
  virtual void OnInitDialog(DialogControls& controls) = 0;
  // OK was pressed: true closes the dialog as confirmed, false keeps it open.
  virtual bool OnOK(DialogControls& controls) = 0;
  // A push button other than OK and Cancel was pressed.
  virtual void OnCommand(int /*controlId*/, DialogControls& /*controls*/) {}
};
