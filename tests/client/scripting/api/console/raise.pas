// Changes the project and fails before saving: nothing reaches the file.
XqvTopics.SetTopicCaption(XqvTopicsEx.FindTopicWithHelpId('Intro'), 'Changed');
XqvTopics.DeleteTopic(XqvTopicsEx.FindTopicWithHelpId('Appendix'));
XqvTopicsProperties.SetTopicCustomPropertyValue(XqvTopicsEx.FindTopicWithHelpId('Install'), 'Owner', 'Zed');
XqvProjects.SetProjectAuthor('Nobody');
raise Exception.Create('stopped before saving');
XqvProjects.SaveProject;
