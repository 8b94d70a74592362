/*
 * The reading screen about Norman rule and the English language.
 */
#pragma once

#include "platform/Vcl.h"

class TForm20 : public TForm {
 public:


  explicit TForm20(TComponent* Owner);
};

extern TForm20* Form20;
