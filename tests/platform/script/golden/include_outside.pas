{$I ../CMakeLists.txt}
{$I /etc/hostname}
begin end.
