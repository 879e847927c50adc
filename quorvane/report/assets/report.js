// Contact dialog of the report page: opens from the call-to-action link,
// closes by its close controls, the backdrop or Escape, and copies the
// contact number. Runs once inside its own function and defines no globals.
(function () {
  "use strict";

  var modal = document.getElementById("contact-modal");
  var opener = document.getElementById("open-contact-modal");
  var copyButton = document.getElementById("copy-wechat");
  var lastFocus = null;
  if (!modal || !opener || !copyButton) {
    return;
  }

  function openModal(event) {
    event.preventDefault();
    lastFocus = document.activeElement;
    modal.classList.add("is-open");
    modal.setAttribute("aria-hidden", "false");
    document.body.style.overflow = "hidden";
    copyButton.focus();
  }

  function closeModal() {
    modal.classList.remove("is-open");
    modal.setAttribute("aria-hidden", "true");
    document.body.style.overflow = "";
    if (lastFocus) {
      lastFocus.focus();
    }
  }

  // Copies through a hidden, read-only field and the "copy" command; the
  // focus goes back where it was, since selecting the field takes it.
  function fallbackCopy(text) {
    var focused = document.activeElement;
    var field = document.createElement("textarea");
    field.value = text;
    field.setAttribute("readonly", "");
    field.style.position = "fixed";
    field.style.opacity = "0";
    document.body.appendChild(field);
    field.select();
    var copied = false;
    try {
      copied = document.execCommand("copy");
    } catch (error) {
      copied = false;
    }
    document.body.removeChild(field);
    if (focused && focused.focus) {
      focused.focus();
    }
    return copied;
  }

  function showCopyResult(copied) {
    if (copied) {
      copyButton.textContent = "✓ 已复制微信号";
      copyButton.classList.add("copy-success");
    } else {
      copyButton.textContent = "复制失败，请手动选择号码";
    }
    window.setTimeout(function () {
      copyButton.textContent = "复制微信号";
      copyButton.classList.remove("copy-success");
    }, 2200);
  }

  opener.addEventListener("click", openModal);

  var closers = modal.querySelectorAll("[data-close-contact]");
  for (var i = 0; i < closers.length; i++) {
    closers[i].addEventListener("click", closeModal);
  }

  modal.addEventListener("click", function (event) {
    if (event.target === modal) {
      closeModal();
    }
  });

  document.addEventListener("keydown", function (event) {
    if (event.key === "Escape" && modal.classList.contains("is-open")) {
      closeModal();
    }
  });

  copyButton.addEventListener("click", function () {
    var text = copyButton.getAttribute("data-contact") || "";
    if (navigator.clipboard && navigator.clipboard.writeText && window.isSecureContext) {
      navigator.clipboard.writeText(text).then(
        function () {
          showCopyResult(true);
        },
        function () {
          showCopyResult(fallbackCopy(text));
        }
      );
    } else {
      showCopyResult(fallbackCopy(text));
    }
  });
})();
