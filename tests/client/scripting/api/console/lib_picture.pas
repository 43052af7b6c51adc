// A picture from a file through a stream, read back as a picture and
// stored again through the picture classes; a cache entry of an item
// deleted since.
var pic := XqvLibraryItems.CreateItem;
XqvLibraryItems.SetItemCaption(pic, 'Photo');
XqvLibraryItems.SetItemKind(pic, 1);
XqvLibraryItems.SetItemSource(pic, 1);
var m := TMemoryStream.Create;
m.LoadFromFile('@DIR@/photo.png');
m.Position := 10;
PrintLn(XqvLibraryItems.SetItemContent(pic, m));
m.Free;
var g := XqvLibraryItemsEx.GetItemContentGraphic(pic);
PrintLn(g.Width, ' x ', g.Height, ' ', g.Empty);
var copy := XqvLibraryItems.CreateItem;
XqvLibraryItems.SetItemCaption(copy, 'Photo copy');
XqvLibraryItems.SetItemKind(copy, 1);
XqvLibraryItems.SetItemSource(copy, 1);
PrintLn(XqvLibraryItemsEx.SetItemContentGraphic(copy, g));
g.Free;
PrintLn(XqvLibraryItems.GetItemContentChecksum(copy) = XqvLibraryItems.GetItemContentChecksum(pic));
var c := XqvLibraryItemsCache.GetItemFromCache(copy);
PrintLn(c = nil);
XqvLibraryItems.DeleteItem(copy);
PrintLn(c = nil, ' ', XqvLibraryItemsCache.GetItemFromCache(copy) = nil);
c.Free;
PrintLn(XqvUI.GetControl(uiTreeToc) = nil, ' ', XqvUI.GetTopicEditorObject = nil);
XqvProjects.SaveProject;
PrintLn('saved');
