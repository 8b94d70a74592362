// The result screen: congratulations, the final score and a clip; "weiter"
// leads to the finish screen.
#pragma once

#include "platform/Vcl.h"

class TForm24 : public TForm {
 public:
  TAnimate* Animate1;
  TButton* Button1;
  TLabel* Label1;
  TEdit* Edit1;  // the score box

  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);

  explicit TForm24(TComponent* Owner);
};

extern TForm24* Form24;
