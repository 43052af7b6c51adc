/*
 * Passes the one container on to the registration functions of both windows and the matrix frame,
 * in turn.
 */
#include "Xqv.Cli.Forms.Analyzer.Register.h"

#include "Xqv.Cli.Forms.Analyzer.Project.h"
#include "Xqv.Cli.Forms.Analyzer.Topic.h"
#include "Xqv.Cli.Frame.Analyzer.GenerationMatrix.h"

void RegisterAnalyzerWindows(xqv::di::Container& aContainer) {
  RegisterFormAnalyzerProject(aContainer);
  RegisterFormAnalyzerTopic(aContainer);
  RegisterFrameAnalyzerGenerationMatrix(aContainer);
}
