// A complete run as a student who answers everything right, with the screens
// the run passes through.
#include "support/AppFixture.h"
#include "support/RunDriver.h"

namespace {

class CompleteRun : public AppFixture {};

TEST_F(CompleteRun, EveryAnswerRightScoresTheFullScoreAndEndsOnTheFinishScreen) {
  MessageBoxWatcher boxes;
  EXPECT_EQ(run::CompleteRun(run::Paint::eachClick), run::kFullScore);
  EXPECT_EQ(Score, 131);
  EXPECT_EQ(Top(), Form25);
  EXPECT_EQ(Form24->Edit1->Text(), "131");
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(" | ").toStdString();
  run::EndOnFinishScreen();
  EXPECT_TRUE(app_->Terminated());
}

}  // namespace
