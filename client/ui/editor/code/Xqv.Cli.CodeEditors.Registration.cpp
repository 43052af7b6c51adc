/*
 * Passes one container through five registration functions in turn, so a single call makes the
 * code-editor services and windows resolvable; the dialogs look up their own services when
 * constructed.
 */
#include "Xqv.Cli.CodeEditors.Registration.h"

#include "Xqv.Cli.Forms.Components.SynEdit.FindReplace.h"
#include "Xqv.Cli.Forms.Editor.Script.h"
#include "Xqv.Cli.Services.Components.SynEdit.h"
#include "Xqv.Cli.Services.SyntaxHighlighter.h"
#include "w_Cli_SyntaxHighlighterEdit.h"

void RegisterCodeEditors(xqv::di::Container& aContainer) {
  RegisterServiceSynEdit(aContainer);
  RegisterServiceSyntaxHighlighter(aContainer);
  RegisterFormSynEditFindReplace(aContainer);
  RegisterFormScriptEditor(aContainer);
  RegisterFormSyntaxHighlighterEdit(aContainer);
}
