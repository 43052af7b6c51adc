<p>Fish & 'chips' "quoted"</p>
<ul>
</ul>
