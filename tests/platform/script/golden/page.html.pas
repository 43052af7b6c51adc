<html>
<% var i: Integer; %><body>
<% for i := 1 to 2 do begin %>  <p>item <%= i %></p>
<% end; %></body>
<%= 'it''s ' + UpperCase('done') %>
</html>
