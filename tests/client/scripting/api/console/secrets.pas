// Secrets with and without a password: read back with the right password
// only; the file holds neither key nor value in clear.
XqvSecrets.SetSecret('B1PdfOwnerPass', 'open sesame');
XqvSecrets.SetSecret('B1PdfUserPass', 'second secret', 'p4ss word');
XqvSecrets.SetSecret('Gone', 'short lived');
PrintLn('[', XqvSecrets.GetSecret('B1PdfOwnerPass'), '] [', XqvSecrets.GetSecret('B1PdfUserPass', 'p4ss word'), ']');
PrintLn('[', XqvSecrets.GetSecret('B1PdfUserPass'), '] [', XqvSecrets.GetSecret('B1PdfUserPass', 'wrong'), '] [',
        XqvSecrets.GetSecret('B1PdfOwnerPass', 'any'), '] [', XqvSecrets.GetSecret('Missing'), ']');
XqvSecrets.DeleteSecret('Gone');
PrintLn('[', XqvSecrets.GetSecret('Gone'), ']');
XqvProjects.SaveProject;
